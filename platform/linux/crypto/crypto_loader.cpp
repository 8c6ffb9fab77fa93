/*
 * Connects callers to the separately loaded cryptography module: cryptoModule() makes one load
 * attempt, and the resulting function table or error is kept for the rest of the process.
 */
#include "platform/linux/crypto/crypto_loader.h"

#include <mutex>

#include "platform/linux/module/loadable_module.h"
#include "platform/log.h"

namespace zol::crypto {

Expected<const CryptoModule*> openCryptoModule(const std::vector<std::filesystem::path>& directories) {
  auto entry = LoadableModule::openEntry<CryptoModuleEntry>(kCryptoModuleFile, kCryptoModuleEntry, directories);
  if (!entry) return unexpected(Error::make("crypto", 1, "No cryptography: " + entry.error().message));
  return (*entry)();
}

const Expected<const CryptoModule*>& cryptoModule() {
  static std::once_flag loaded;
  static Expected<const CryptoModule*> module = unexpected(Error::make("module", 0, "not loaded"));
  // Concurrent first callers wait here until the attempt ends, so none of them sees the "not
  // loaded" placeholder. A failed load also counts as done and is not retried.
  std::call_once(loaded, [] {
    module = openCryptoModule(LoadableModule::moduleDirectories());
    if (!module) log::error("Crypto", module.error().message);
  });
  return module;
}

Expected<std::string> digest(DigestAlgorithm algorithm, std::string_view bytes) {
  const auto& module = cryptoModule();
  if (!module) return unexpected(module.error());
  return (*module)->digest(algorithm, bytes);
}

}  // namespace zol::crypto
