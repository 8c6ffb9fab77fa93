#pragma once
// The entry point of the cryptography module (libzolcrypto.so: OpenSSL's libcrypto,
// which only digests, the keychain's sealing and RSA keys need). Only bytes cross it,
// so no OpenSSL type reaches the program. Every function is thread-safe.

#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::crypto {

inline constexpr const char* kCryptoModuleFile = "libzolcrypto.so";
inline constexpr const char* kCryptoModuleEntry = "zol_crypto_module";

enum class DigestAlgorithm { MD5, SHA1, SHA256 };

struct RsaKeyPairDer {
  std::string privateKey;  // PKCS#1 RSAPrivateKey
  std::string publicKey;   // PKCS#1 RSAPublicKey
};

// Errors are domain "crypto" with a message for the log; callers give them their own domain.
struct CryptoModule {
  // The raw digest of `bytes`.
  Expected<std::string> (*digest)(DigestAlgorithm algorithm, std::string_view bytes);
  // AES-256-GCM under a 32-byte key and a 12-byte nonce: ciphertext | 16-byte tag.
  Expected<std::string> (*sealAes256Gcm)(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                         std::string_view associatedData);
  // The plaintext of ciphertext | tag; fails when anything was altered.
  Expected<std::string> (*openAes256Gcm)(std::string_view key, std::string_view nonce, std::string_view sealed,
                                         std::string_view associatedData);
  // Public exponent 65537.
  Expected<RsaKeyPairDer> (*generateRsaKeyPair)(int sizeInBits);
  // RSASSA-PKCS1-v1_5 over SHA-256 of `message`.
  Expected<std::string> (*signRsaSha256)(std::string_view privateKeyDer, std::string_view message);
};

using CryptoModuleEntry = const CryptoModule*();

}  // namespace zol::crypto
