#pragma once
// RSA key pairs and PKCS#1 v1.5 signatures through the cryptography module, in the DER
// forms the Security framework uses (PKCS#1 RSAPrivateKey and RSAPublicKey). A missing
// module is an error of each call. Thread-safe.

#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/linux/crypto/crypto_module.h"

namespace zol::rsa {

using KeyPairDer = crypto::RsaKeyPairDer;

// Public exponent 65537.
Expected<KeyPairDer> generate(int sizeInBits);
// RSASSA-PKCS1-v1_5 over SHA-256 of `message`.
Expected<std::string> signSha256(std::string_view privateKeyDer, std::string_view message);

}  // namespace zol::rsa
