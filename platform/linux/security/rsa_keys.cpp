/*
 * Passes key generation and signing on to the loaded cryptography module. A failure to load it and
 * a failure of the operation both end as the same domain and code -50, so only the message text
 * tells them apart.
 */
#include "platform/linux/security/rsa_keys.h"

#include "platform/linux/crypto/crypto_loader.h"

namespace zol::rsa {
namespace {

Unexpected<Error> rsaError(std::string message) { return unexpected(Error::make("NSOSStatusErrorDomain", -50, std::move(message))); }

}  // namespace

Expected<KeyPairDer> generate(int sizeInBits) {
  const auto& module = crypto::cryptoModule();
  if (!module) return rsaError(module.error().message);
  auto pair = (*module)->generateRsaKeyPair(sizeInBits);
  if (!pair) return rsaError(pair.error().message);
  return pair;
}

Expected<std::string> signSha256(std::string_view privateKeyDer, std::string_view message) {
  const auto& module = crypto::cryptoModule();
  if (!module) return rsaError(module.error().message);
  auto signature = (*module)->signRsaSha256(privateKeyDer, message);
  if (!signature) return rsaError(signature.error().message);
  return signature;
}

}  // namespace zol::rsa
