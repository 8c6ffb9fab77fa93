/*
 * Keeps each installation record as JSON in a keychain item, paired with a boolean flag in a
 * user-defaults suite. Both are addressed by the same account text, and a record counts as stored
 * only while its flag is set. Reading therefore asks the flag first, saving sets it last, and
 * removing clears it once the keychain item is gone. Suites are opened on first use and kept for
 * later calls.
 */
#include "messaging/installations/keychain_installation_store.h"

#include <cctype>

#include "platform/keychain.h"

namespace zol::messaging {
namespace {

// Names the keychain item and the flag alike, so a change here orphans what is already stored. The
// text can be ambiguous: "a:b" with "c" and "a" with "b:c" both give "a:b:c".
std::string accountFor(std::string_view appId, std::string_view appName) {
  return std::string(appId) + ":" + std::string(appName);
}

KeychainQuery queryFor(const InstallationKey& key) {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::GenericPassword;
  query.service = std::string(kInstallationsKeychainService);
  query.account = accountFor(key.appId, key.appName);
  query.accessGroup = key.appGroupId;
  return query;
}

}  // namespace

KeychainInstallationStore::KeychainInstallationStore(std::shared_ptr<Keychain> keychain,
                                                     std::filesystem::path preferencesDirectory)
    : keychain_(std::move(keychain)), preferencesDirectory_(std::move(preferencesDirectory)) {}

KeychainInstallationStore::~KeychainInstallationStore() = default;

std::string KeychainInstallationStore::flagSuiteName(const std::optional<std::string>& appGroupId) {
  if (!appGroupId || appGroupId->empty()) return std::string(kInstallationsDefaultsSuite);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name;
  for (std::size_t i = 0; i < appGroupId->size(); ++i) {
    const unsigned char c = static_cast<unsigned char>((*appGroupId)[i]);
    // A leading dot is escaped so that ".." becomes "%2E." and cannot name the parent directory.
    // "group.x/y" becomes "group.x%2Fy", and "%" is escaped too, which keeps different groups from
    // sharing an escaped name.
    const bool plain = std::isalnum(c) || c == '-' || c == '_' || (c == '.' && i > 0);
    if (plain) {
      name.push_back(static_cast<char>(c));
    } else {
      name.push_back('%');
      name.push_back(kDigits[c >> 4]);
      name.push_back(kDigits[c & 15]);
    }
  }
  return name;
}

UserDefaults& KeychainInstallationStore::flags(const std::optional<std::string>& appGroupId) {
  const std::string suite = flagSuiteName(appGroupId);
  // The lock covers only finding or creating the suite. The returned reference stays good after it
  // is released because entries are held by pointer and are not removed while the store lives.
  std::lock_guard lock(mutex_);
  auto& defaults = suites_[suite];
  if (!defaults) defaults = std::make_unique<UserDefaults>(preferencesDirectory_, suite);
  return *defaults;
}

InstallationsResult<std::optional<InstallationRecord>> KeychainInstallationStore::read(const InstallationKey& key) {
  const std::string account = accountFor(key.appId, key.appName);
  // Without the flag the record belongs to an earlier installation of the application.
  if (!flags(key.appGroupId).boolForKey(account)) return std::optional<InstallationRecord>{};

  KeychainQuery query = queryFor(key);
  query.returnData = true;
  KeychainMatch match = keychain_->copyMatchingWithoutPrompt(std::move(query));
  if (match.status == sec::kItemNotFound) return std::optional<InstallationRecord>{};
  // Success without any data is treated as a failure too, since there is nothing to parse.
  if (match.status != sec::kSuccess || match.items.empty() || !match.items.front().data)
    return failed(InstallationsError::keychain("SecItemCopyMatching", match.status));

  auto record = InstallationRecord::fromJson(Value::parse(*match.items.front().data, nullptr, false));
  // Damaged or incomplete data reads as nothing stored, not as an error. Comparing both names also
  // catches a record whose account text merely coincides with this key's.
  if (!record || !record->isValid() || record->appId != key.appId || record->appName != key.appName)
    return std::optional<InstallationRecord>{};
  return record;
}

InstallationsResult<bool> KeychainInstallationStore::save(const InstallationRecord& record,
                                                          const std::optional<std::string>& appGroupId) {
  const InstallationKey key{record.appId, record.appName, appGroupId};
  const std::string data = record.toJson().dump();
  KeychainItemUpdate change;
  change.data = data;
  // Updating comes first because adding an item that already exists fails as a duplicate; only a
  // missing item is added.
  OSStatus status = keychain_->update(queryFor(key), change);
  if (status == sec::kItemNotFound) {
    KeychainItemAttributes attributes;
    attributes.itemClass = KeychainItemClass::GenericPassword;
    attributes.service = std::string(kInstallationsKeychainService);
    attributes.account = accountFor(record.appId, record.appName);
    attributes.accessGroup = appGroupId;
    // Readable in the background once the device has been unlocked after a restart, and not
    // carried over to another device.
    attributes.accessible = KeychainAccessible::AfterFirstUnlockThisDeviceOnly;
    attributes.data = data;
    status = keychain_->add(attributes);
  }
  if (status != sec::kSuccess) return failed(InstallationsError::keychain("SecItemAdd", status));

  // The flag follows the record: if the process ends in between, the new item has no flag and read
  // ignores it.
  UserDefaults& suite = flags(appGroupId);
  suite.setObject(accountFor(record.appId, record.appName), true);
  suite.synchronize();
  return true;
}

InstallationsResult<bool> KeychainInstallationStore::remove(const InstallationKey& key) {
  const OSStatus status = keychain_->remove(queryFor(key));
  // A missing item still goes on to clear the flag. Any other failure leaves the flag set, so the
  // record stays readable and removal can be repeated.
  if (status != sec::kSuccess && status != sec::kItemNotFound)
    return failed(InstallationsError::keychain("SecItemDelete", status));
  UserDefaults& suite = flags(key.appGroupId);
  suite.removeObject(accountFor(key.appId, key.appName));
  suite.synchronize();
  return true;
}

}  // namespace zol::messaging
