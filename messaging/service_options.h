#pragma once
// ServiceOptions: one client instance's options, a dictionary keyed as in
// GoogleService-Info.plist plus the app group identifier. An instance copies and locks
// its record; a locked record refuses every change. Not thread-safe: build it on one
// thread, then only read it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol::messaging {

namespace option_keys {
inline constexpr std::string_view kAppId = "GOOGLE_APP_ID";
inline constexpr std::string_view kSenderId = "GCM_SENDER_ID";
inline constexpr std::string_view kBundleId = "BUNDLE_ID";
inline constexpr std::string_view kApiKey = "API_KEY";
inline constexpr std::string_view kProjectId = "PROJECT_ID";
inline constexpr std::string_view kClientId = "CLIENT_ID";
inline constexpr std::string_view kDatabaseUrl = "DATABASE_URL";
inline constexpr std::string_view kStorageBucket = "STORAGE_BUCKET";
}  // namespace option_keys

inline constexpr std::string_view kServiceOptionsDomain = "com.zol.messaging.options";
inline constexpr std::string_view kOptionsLockedMessage =
    "Options cannot be modified after they have been set on an instance. Set all fields before the instance is "
    "configured.";

class ServiceOptions {
 public:
  ServiceOptions() = default;
  // From a GoogleService-Info.plist dictionary (non-text entries are kept as they are).
  explicit ServiceOptions(Value dictionary) : dictionary_(std::move(dictionary)) {}

  std::optional<std::string> text(std::string_view key) const;
  // Sets or, with none, removes the entry. Fails with kOptionsLockedMessage once locked.
  Expected<void> setText(std::string_view key, std::optional<std::string> value);
  const std::optional<std::string>& appGroupId() const { return appGroupId_; }
  Expected<void> setAppGroupId(std::optional<std::string> value);

  const Value& dictionary() const { return dictionary_; }
  bool isLocked() const { return locked_; }
  // The instance's own copy: equal content, locked.
  ServiceOptions lockedCopy() const;

  // Equal dictionaries, app groups and analytics settings; `info` is the application
  // property list, whose analytics flags win over the dictionary's.
  bool equals(const ServiceOptions& other, const Value& info) const;

 private:
  Expected<void> checkUnlocked() const;

  Value dictionary_ = Value::object();
  std::optional<std::string> appGroupId_;
  bool locked_ = false;
};

}  // namespace zol::messaging
