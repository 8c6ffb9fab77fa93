#pragma once
// Where the check-in lives: the device ID and secret in the device keychain as one text
// "DEVICE|SECRET" (it outlives the application, as keychain items do), the rest in a
// property-list file of the application's container, excluded from backups. A keychain
// check-in without the file was left by an earlier installation of the application.
// Thread-safe apart from the file, which only the registration queue touches.

#include <filesystem>
#include <memory>
#include <string_view>

#include "messaging/registration/checkin_record.h"
#include "messaging/registration/keychain_passwords.h"

namespace zol::messaging {

inline constexpr std::string_view kCheckinKeychainService = "com.zol.messaging.checkin";
inline constexpr std::string_view kCheckinKeychainAccount = "checkin";
inline constexpr std::string_view kCheckinFileName = "checkin.plist";

class CheckinStore {
 public:
  // The file goes to `directory` (created when first needed).
  CheckinStore(std::shared_ptr<Keychain> keychain, std::filesystem::path directory);

  // The stored check-in: credentials from the keychain, details from the file. An
  // unreadable part reads as absent, so the device simply checks in again.
  CheckinRecord load() const;
  bool fileExists() const;
  // Credentials first, then the file; a failure names what could not be written.
  Expected<void> save(const CheckinRecord& record);
  // Both parts; succeeds when nothing was there.
  Expected<void> remove();

  const std::filesystem::path& filePath() const { return filePath_; }

 private:
  KeychainPasswords credentials_;
  std::filesystem::path filePath_;
};

}  // namespace zol::messaging
