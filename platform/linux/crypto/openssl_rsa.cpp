/*
 * Makes RSA key pairs and signs with them, passing keys in and out as DER bytes so that callers
 * hold no OpenSSL objects. generateRsaKeyPair encodes one generated key twice, once whole and once
 * as its public half. signRsaSha256 takes the private bytes and decodes them again on each call
 * before it signs. Small deleters let unique_ptr own the OpenSSL keys and contexts.
 */
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

#include "platform/linux/crypto/openssl_crypto.h"

namespace zol::crypto::openssl {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct EncoderFree {
  void operator()(OSSL_ENCODER_CTX* context) const { OSSL_ENCODER_CTX_free(context); }
};
struct DecoderFree {
  void operator()(OSSL_DECODER_CTX* context) const { OSSL_DECODER_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Unexpected<Error> rsaError(std::string message) { return unexpected(Error::make("crypto", 3, std::move(message))); }

// "type-specific" selects PKCS#1 for RSA keys.
Expected<std::string> encode(EVP_PKEY* key, int selection) {
  std::unique_ptr<OSSL_ENCODER_CTX, EncoderFree> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key, selection, "DER", "type-specific", nullptr));
  // Because `bytes` starts as null, OpenSSL allocates the output itself and sets both variables;
  // the buffer then has to be freed here.
  unsigned char* bytes = nullptr;
  std::size_t length = 0;
  if (!encoder || OSSL_ENCODER_to_data(encoder.get(), &bytes, &length) != 1) return rsaError("cannot encode the key");
  std::string der(reinterpret_cast<const char*>(bytes), length);
  // The buffer may hold a private key, so it is wiped as it is freed.
  OPENSSL_clear_free(bytes, length);
  return der;
}

Expected<Key> decodePrivate(std::string_view der) {
  EVP_PKEY* key = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, DecoderFree> decoder(OSSL_DECODER_CTX_new_for_pkey(
      &key, "DER", "type-specific", "RSA", EVP_PKEY_KEYPAIR, nullptr, nullptr));
  // The decoder advances the pointer and lowers the length as it reads, so it is given local
  // copies of both.
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  std::size_t length = der.size();
  if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || !key) {
    return rsaError("the stored key does not decode");
  }
  return Key(key);
}

}  // namespace

Expected<RsaKeyPairDer> generateRsaKeyPair(int sizeInBits) {
  Key key(EVP_RSA_gen(static_cast<unsigned int>(sizeInBits)));
  if (!key) return rsaError("RSA key generation failed");
  auto privateKey = encode(key.get(), EVP_PKEY_KEYPAIR);
  if (!privateKey) return unexpected(privateKey.error());
  auto publicKey = encode(key.get(), EVP_PKEY_PUBLIC_KEY);
  if (!publicKey) return unexpected(publicKey.error());
  return RsaKeyPairDer{std::move(*privateKey), std::move(*publicKey)};
}

Expected<std::string> signRsaSha256(std::string_view privateKeyDer, std::string_view message) {
  auto key = decodePrivate(privateKeyDer);
  if (!key) return unexpected(key.error());
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  // Set by EVP_DigestSignInit and owned by `context`, which frees it; freeing it separately would
  // be a double free.
  EVP_PKEY_CTX* keyContext = nullptr;
  std::size_t length = 0;
  // Padding can be set only once the init call has supplied `keyContext`. The null signature
  // buffer makes this EVP_DigestSign report just the size needed, 256 bytes for a 2048-bit key;
  // the second call below does the signing.
  if (!context || EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, key->get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1) {
    return rsaError("signing failed");
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return rsaError("signing failed");
  }
  // The second call stores the number of bytes it wrote, which may be fewer than the size first
  // reported.
  signature.resize(length);
  return signature;
}

}  // namespace zol::crypto::openssl
