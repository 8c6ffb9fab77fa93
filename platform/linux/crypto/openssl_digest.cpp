/*
 * Hashes a whole byte string in one call: digest picks the OpenSSL algorithm and lets EVP_Digest
 * fill a stack buffer.
 */
#include <openssl/evp.h>

#include <array>

#include "platform/linux/crypto/openssl_crypto.h"

namespace zol::crypto::openssl {
namespace {

const EVP_MD* algorithmOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::MD5:
      return EVP_md5();
    case DigestAlgorithm::SHA1:
      return EVP_sha1();
    case DigestAlgorithm::SHA256:
      return EVP_sha256();
  }
  // Reached only by a value outside the enum; digest turns the null into an error.
  return nullptr;
}

}  // namespace

Expected<std::string> digest(DigestAlgorithm algorithm, std::string_view bytes) {
  const EVP_MD* md = algorithmOf(algorithm);
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  if (!md || EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1) {
    return unexpected(Error::make("crypto", 2, "the digest failed"));
  }
  // The buffer has room for OpenSSL's longest digest, so `length` cuts it to 16 bytes for MD5, 20
  // for SHA1 or 32 for SHA256.
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

}  // namespace zol::crypto::openssl
