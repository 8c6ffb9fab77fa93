#pragma once
// RSA key pairs and PKCS#1 v1.5 signatures through OpenSSL, in the DER forms the
// Security framework uses (PKCS#1 RSAPrivateKey and RSAPublicKey). Thread-safe.

#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::rsa {

struct KeyPairDer {
  std::string privateKey;  // PKCS#1 RSAPrivateKey
  std::string publicKey;   // PKCS#1 RSAPublicKey
};

// Public exponent 65537.
Expected<KeyPairDer> generate(int sizeInBits);
// RSASSA-PKCS1-v1_5 over SHA-256 of `message`.
Expected<std::string> signSha256(std::string_view privateKeyDer, std::string_view message);

}  // namespace zol::rsa
