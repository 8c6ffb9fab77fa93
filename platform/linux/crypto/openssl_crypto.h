/*
 * Declares the functions whose addresses fill the CryptoModule table, so each signature has to
 * match its table entry. Failures come back through Expected, with error code 1 for AES, 2 for
 * digests and 3 for RSA.
 */
#pragma once
// The module's OpenSSL functions behind CryptoModule (see crypto_module.h).

#include "platform/linux/crypto/crypto_module.h"

namespace zol::crypto::openssl {

Expected<std::string> digest(DigestAlgorithm algorithm, std::string_view bytes);
Expected<std::string> sealAes256Gcm(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                    std::string_view associatedData);
Expected<std::string> openAes256Gcm(std::string_view key, std::string_view nonce, std::string_view sealed,
                                    std::string_view associatedData);
Expected<RsaKeyPairDer> generateRsaKeyPair(int sizeInBits);
Expected<std::string> signRsaSha256(std::string_view privateKeyDer, std::string_view message);

}  // namespace zol::crypto::openssl
