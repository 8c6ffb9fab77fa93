#pragma once
// The UserNotifications value types: authorization options and status, settings,
// presentation options, notification content, calendar triggers, requests,
// delivered notifications and the user's responses. Plain values; thread-safe to copy.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/dispatch.h"
#include "platform/foundation/calendar.h"
#include "platform/value.h"

namespace zol {

// Bit sets with the system's raw values, so numbers read from outside keep meaning.
#define ZOL_OPTION_SET_OPERATORS(Type)                                                                     \
  constexpr Type operator|(Type a, Type b) {                                                               \
    return static_cast<Type>(static_cast<std::underlying_type_t<Type>>(a) |                                \
                             static_cast<std::underlying_type_t<Type>>(b));                                \
  }                                                                                                        \
  constexpr Type operator&(Type a, Type b) {                                                               \
    return static_cast<Type>(static_cast<std::underlying_type_t<Type>>(a) &                                \
                             static_cast<std::underlying_type_t<Type>>(b));                                \
  }                                                                                                        \
  constexpr Type& operator|=(Type& a, Type b) { return a = a | b; }                                        \
  constexpr bool contains(Type set, Type flag) { return (set & flag) == flag && flag != Type{}; }          \
  constexpr bool isEmpty(Type set) { return set == Type{}; }

enum class UNAuthorizationOptions : unsigned {
  None = 0,
  Badge = 1u << 0,
  Sound = 1u << 1,
  Alert = 1u << 2,
  CarPlay = 1u << 3,
  CriticalAlert = 1u << 4,
  ProvidesAppNotificationSettings = 1u << 5,
  Provisional = 1u << 6,
  Announcement = 1u << 7,
};
ZOL_OPTION_SET_OPERATORS(UNAuthorizationOptions)

enum class UNAuthorizationStatus { NotDetermined = 0, Denied = 1, Authorized = 2, Provisional = 3, Ephemeral = 4 };

// Authorized, provisional and ephemeral let notifications through.
constexpr bool allowsNotifications(UNAuthorizationStatus status) {
  return status == UNAuthorizationStatus::Authorized || status == UNAuthorizationStatus::Provisional ||
         status == UNAuthorizationStatus::Ephemeral;
}

enum class UNNotificationSetting { NotSupported = 0, Disabled = 1, Enabled = 2 };

struct UNNotificationSettings {
  UNAuthorizationStatus authorizationStatus = UNAuthorizationStatus::NotDetermined;
  UNNotificationSetting soundSetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting badgeSetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting alertSetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting notificationCenterSetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting lockScreenSetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting carPlaySetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting criticalAlertSetting = UNNotificationSetting::NotSupported;
  UNNotificationSetting announcementSetting = UNNotificationSetting::NotSupported;
  bool providesAppNotificationSettings = false;

  // What the device shows for `status` after granting `granted`.
  static UNNotificationSettings forAuthorization(UNAuthorizationStatus status, UNAuthorizationOptions granted);
};

enum class UNNotificationPresentationOptions : unsigned {
  None = 0,
  Badge = 1u << 0,
  Sound = 1u << 1,
  Alert = 1u << 2,
  List = 1u << 3,
  Banner = 1u << 4,
};
ZOL_OPTION_SET_OPERATORS(UNNotificationPresentationOptions)

// Whether a notification presented with `options` shows (and so stays in the list).
constexpr bool showsNotification(UNNotificationPresentationOptions options) {
  return contains(options, UNNotificationPresentationOptions::Alert) ||
         contains(options, UNNotificationPresentationOptions::List) ||
         contains(options, UNNotificationPresentationOptions::Banner);
}

struct UNNotificationContent {
  std::string title;
  std::string subtitle;
  std::string body;
  std::optional<double> badge;
  std::optional<std::string> sound;  // a sound name; "default" for the system sound
  std::string categoryIdentifier;
  std::string threadIdentifier;
  Value userInfo = Value::object();

  // What the device shows for a remote notification: its "aps" alert, badge, sound,
  // category and thread; the whole payload as user information.
  static UNNotificationContent fromRemotePayload(const Value& payload);
  // Whether the device shows anything for it (an alert, a sound or a badge).
  bool isVisible() const;
  Value toValue() const;
};

struct UNNotificationTrigger {
  enum class Kind { Calendar, Push };
  Kind kind = Kind::Calendar;
  DateComponents dateComponents;  // Calendar only
  bool repeats = false;           // Calendar only

  static UNNotificationTrigger calendar(DateComponents components, bool repeats) {
    return {Kind::Calendar, std::move(components), repeats};
  }
  static UNNotificationTrigger push() { return {Kind::Push, {}, false}; }
  Value toValue() const;
};

struct UNNotificationRequest {
  std::string identifier;
  UNNotificationContent content;
  // None: deliver at once.
  std::optional<UNNotificationTrigger> trigger;
};

struct UNNotification {
  UNNotificationRequest request;
  Date date;
};

inline constexpr std::string_view UNNotificationDefaultActionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";
inline constexpr std::string_view UNNotificationDismissActionIdentifier = "com.apple.UNNotificationDismissActionIdentifier";

struct UNNotificationResponse {
  UNNotification notification;
  std::string actionIdentifier{UNNotificationDefaultActionIdentifier};
};

// Names for listings and device control ("authorized", "notDetermined", ...).
std::string_view authorizationStatusName(UNAuthorizationStatus status);
Value presentationOptionNames(UNNotificationPresentationOptions options);
Value authorizationOptionNames(UNAuthorizationOptions options);

}  // namespace zol
