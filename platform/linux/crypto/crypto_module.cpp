// The module's table, which binds to the module's own functions because its symbols are hidden.
#include "platform/linux/crypto/crypto_module.h"

#include <type_traits>

#include "platform/linux/crypto/openssl_crypto.h"

extern "C" __attribute__((visibility("default"))) const zol::crypto::CryptoModule* zol_crypto_module() {
  static_assert(std::is_same_v<decltype(zol_crypto_module), zol::crypto::CryptoModuleEntry>);
  static const zol::crypto::CryptoModule module{
      &zol::crypto::openssl::digest,
      &zol::crypto::openssl::sealAes256Gcm,
      &zol::crypto::openssl::openAes256Gcm,
      &zol::crypto::openssl::generateRsaKeyPair,
      &zol::crypto::openssl::signRsaSha256,
  };
  return &module;
}
