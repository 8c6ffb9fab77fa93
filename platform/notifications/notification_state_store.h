#pragma once
// What the device keeps about one application's notifications outside its container:
// the permission the person gave and the application's APNs registration. Lives in
// the device data directory, so it outlives the container as on a phone.
//
// Thread-safe. The first call loads; a file that cannot be read counts as nothing
// stored (logged) and is replaced by the next save.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/expected.h"
#include "platform/notifications/notification_types.h"

namespace zol {

struct AppNotificationState {
  UNAuthorizationStatus authorizationStatus = UNAuthorizationStatus::NotDetermined;
  UNAuthorizationOptions grantedOptions = UNAuthorizationOptions::None;
  bool registeredForRemoteNotifications = false;
  // The device token APNs gives this application on this device (raw bytes); empty
  // until the first registration makes one.
  std::string deviceToken;

  friend bool operator==(const AppNotificationState&, const AppNotificationState&) = default;
};

class NotificationStateStore {
 public:
  // The device's store for `bundleIdentifier`: one file under
  // `deviceDataDirectory`/notifications holding every application's entry, keyed by
  // identifier (so no identifier ever becomes a path).
  static std::shared_ptr<NotificationStateStore> create(std::filesystem::path deviceDataDirectory,
                                                        std::string bundleIdentifier);

  virtual ~NotificationStateStore() = default;
  NotificationStateStore(const NotificationStateStore&) = delete;
  NotificationStateStore& operator=(const NotificationStateStore&) = delete;

  AppNotificationState load();
  // Keeps `state` in memory even when writing fails (the error says why).
  Expected<void> save(const AppNotificationState& state);

 protected:
  explicit NotificationStateStore(std::string bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {}
  // Every application's entries as stored, or none when nothing is stored yet.
  virtual Expected<std::optional<Value>> readAllImpl() = 0;
  virtual Expected<void> writeAllImpl(const Value& all) = 0;

 private:
  static AppNotificationState fromValue(const Value& entry);
  static Value toValue(const AppNotificationState& state);

  std::mutex mutex_;
  std::string bundleIdentifier_;
  std::optional<AppNotificationState> cached_;
};

}  // namespace zol
