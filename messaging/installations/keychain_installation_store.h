#pragma once
// Installation records in the device keychain (generic passwords of
// kInstallationsKeychainService, account "<application identifier>:<instance name>", in
// the instance's app group when it has one), each with a flag in the user defaults: a
// suite named after the app group, else kInstallationsDefaultsSuite. The keychain
// outlives the application's container; the flags do not, which is how a record left by
// an earlier installation of the application is told apart. Thread-safe.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "messaging/installations/installation_store.h"
#include "platform/foundation/user_defaults.h"

namespace zol {
class Keychain;
}

namespace zol::messaging {

inline constexpr std::string_view kInstallationsKeychainService = "com.zol.installations.installation";
inline constexpr std::string_view kInstallationsDefaultsSuite = "com.zol.installations";

class KeychainInstallationStore final : public InstallationStore {
 public:
  // Flags live in suites under `preferencesDirectory` (the container's Library/Preferences).
  KeychainInstallationStore(std::shared_ptr<Keychain> keychain, std::filesystem::path preferencesDirectory);
  ~KeychainInstallationStore() override;

  InstallationsResult<std::optional<InstallationRecord>> read(const InstallationKey& key) override;
  InstallationsResult<bool> save(const InstallationRecord& record, const std::optional<std::string>& appGroupId) override;
  InstallationsResult<bool> remove(const InstallationKey& key) override;

  // The suite's file name stem for an app group: characters that could leave the
  // preferences directory are escaped.
  static std::string flagSuiteName(const std::optional<std::string>& appGroupId);

 private:
  UserDefaults& flags(const std::optional<std::string>& appGroupId);

  std::shared_ptr<Keychain> keychain_;
  std::filesystem::path preferencesDirectory_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<UserDefaults>> suites_;
};

}  // namespace zol::messaging
