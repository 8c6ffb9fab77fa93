/*
 * Reads RSA public keys from two DER forms and checks signatures against them through OpenSSL.
 * Each decoder yields an owning key that is empty on failure, and the fact readers pass it on to
 * one shared check that also turns away keys of other types. Verification tries the
 * SubjectPublicKeyInfo form first and then PKCS#1, so callers need not say which they hold.
 */
#include "tests/credentials/rsa_check.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace zol::testing_support {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key decodePkcs1(std::string_view der) {
  EVP_PKEY* key = nullptr;
  OSSL_DECODER_CTX* decoder =
      OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "type-specific", "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  std::size_t length = der.size();
  // The decoder lowers length by what it consumed, so requiring 0 rejects a valid key followed by
  // extra bytes.
  bool ok = decoder && OSSL_DECODER_from_data(decoder, &data, &length) == 1 && length == 0;
  OSSL_DECODER_CTX_free(decoder);
  // Extra bytes can fail the check after a key was already made, and no smart pointer owns it yet.
  if (!ok) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return Key(key);
}

Key decodeSpki(std::string_view der) {
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  Key key(d2i_PUBKEY(nullptr, &data, static_cast<long>(der.size())));
  // d2i_PUBKEY moves data past what it parsed; stopping short of the end means trailing bytes.
  if (key && data != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return nullptr;
  return key;
}

std::optional<RsaPublicKeyFacts> factsOf(const Key& key) {
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;
  BIGNUM* exponent = nullptr;
  if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent) != 1) return std::nullopt;
  RsaPublicKeyFacts facts{EVP_PKEY_get_bits(key.get()), BN_get_word(exponent)};
  BN_free(exponent);
  return facts;
}

}  // namespace

std::optional<RsaPublicKeyFacts> readPkcs1PublicKey(std::string_view der) { return factsOf(decodePkcs1(der)); }

std::optional<RsaPublicKeyFacts> readSubjectPublicKeyInfo(std::string_view der) { return factsOf(decodeSpki(der)); }

bool verifyPkcs1Sha256(std::string_view publicKeyDer, std::string_view message, std::string_view signature) {
  Key key = decodeSpki(publicKeyDer);
  if (!key) key = decodePkcs1(publicKeyDer);
  if (!key) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // This context belongs to the digest context, which frees it.
  EVP_PKEY_CTX* keyContext = nullptr;
  bool ok = context && EVP_DigestVerifyInit(context, &keyContext, EVP_sha256(), nullptr, key.get()) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) == 1 &&
            EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  return ok;
}

}  // namespace zol::testing_support
