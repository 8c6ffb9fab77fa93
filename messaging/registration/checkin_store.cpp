/*
 * Splits a check-in over the keychain and a property-list file, and joins the two again on load.
 * load does not report failures to its caller: it logs them and leaves the fields of that part
 * empty. save and remove stop at the first step that fails, so one part may have changed while the
 * other has not.
 */
#include "messaging/registration/checkin_store.h"

#include "platform/foundation/file_system.h"
#include "platform/foundation/property_list.h"
#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";
const std::string kAccount(kCheckinKeychainAccount);

}  // namespace

CheckinStore::CheckinStore(std::shared_ptr<Keychain> keychain, std::filesystem::path directory)
    : credentials_(std::move(keychain), std::string(kCheckinKeychainService)),
      filePath_(std::move(directory) / kCheckinFileName) {}

CheckinRecord CheckinStore::load() const {
  CheckinRecord record;
  auto credentials = credentials_.read(kAccount);
  if (!credentials) log::warning(kLogCategory, "Cannot read the stored check-in: " + credentials.error().describe());
  // Two layers: the outer one is a failed read, logged above, and the inner one a missing item,
  // which is normal before the first check-in.
  if (credentials && *credentials) {
    const std::string& text = **credentials;
    const auto bar = text.find('|');
    // "12|34" gives ID "12" and secret "34". Without a bar both stay empty, and hasCredentials is
    // false.
    if (bar != std::string::npos) {
      record.deviceId = text.substr(0, bar);
      record.secret = text.substr(bar + 1);
    }
  }
  if (fs::exists(filePath_)) {
    auto details = readPropertyList(filePath_);
    if (details)
      record.readDetails(*details);
    else
      log::warning(kLogCategory, "Cannot read the check-in file: " + details.error().describe());
  }
  return record;
}

bool CheckinStore::fileExists() const { return fs::exists(filePath_); }

Expected<void> CheckinStore::save(const CheckinRecord& record) {
  ZOL_TRY(credentials_.write(kAccount, record.deviceId + "|" + record.secret));
  ZOL_TRY(fs::createDirectories(filePath_.parent_path()));
  // The file must exist before it can be marked as excluded from backups.
  ZOL_TRY(writePropertyList(filePath_, record.detailsToPropertyList()));
  // The device ID is the device's own; a restored backup must check in anew.
  ZOL_TRY(fs::setExcludedFromBackup(filePath_, true));
  return {};
}

Expected<void> CheckinStore::remove() {
  // Credentials go first: if deleting the file then fails, what remains no longer counts as a
  // check-in.
  ZOL_TRY(credentials_.remove(kAccount));
  if (fs::exists(filePath_)) ZOL_TRY(fs::removeItem(filePath_));
  return {};
}

}  // namespace zol::messaging
