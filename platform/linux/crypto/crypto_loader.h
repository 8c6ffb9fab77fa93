#pragma once
// The cryptography module for programs: libcrypto is opened with the first digest,
// keychain item or RSA key, so that a run which needs none does not map it at start.

#include <filesystem>
#include <vector>

#include "platform/linux/crypto/crypto_module.h"

namespace zol::crypto {

// The module in the first of `directories` that holds it. Errors: domain "crypto",
// "No cryptography: the module libzolcrypto.so was not found in ...".
Expected<const CryptoModule*> openCryptoModule(const std::vector<std::filesystem::path>& directories);

// The module from the usual module directories, opened by the first call of the process;
// its failure is logged once and then returned to every caller. Thread-safe.
const Expected<const CryptoModule*>& cryptoModule();

// The raw digest of `bytes` through cryptoModule().
Expected<std::string> digest(DigestAlgorithm algorithm, std::string_view bytes);

}  // namespace zol::crypto
