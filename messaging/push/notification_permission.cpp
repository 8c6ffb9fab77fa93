/*
 * Translates between script values and the notification centre's permission types: a dictionary of
 * flags becomes an option set, and a status becomes a number.
 */
#include "messaging/push/notification_permission.h"

#include <string_view>

namespace zol::messaging {

UNAuthorizationOptions authorizationOptionsFrom(const Value& options) {
  struct Option {
    std::string_view key;
    UNAuthorizationOptions option;
  };
  static constexpr Option kOptions[] = {
      {"alert", UNAuthorizationOptions::Alert},
      {"badge", UNAuthorizationOptions::Badge},
      {"sound", UNAuthorizationOptions::Sound},
      {"criticalAlert", UNAuthorizationOptions::CriticalAlert},
      {"provisional", UNAuthorizationOptions::Provisional},
      {"announcement", UNAuthorizationOptions::Announcement},
      {"carPlay", UNAuthorizationOptions::CarPlay},
      {"providesAppNotificationSettings", UNAuthorizationOptions::ProvidesAppNotificationSettings}};
  UNAuthorizationOptions requested = UNAuthorizationOptions::None;
  // Anything but a dictionary asks for no options, and the lookups below need one.
  if (!options.is_object()) return requested;
  for (const auto& option : kOptions) {
    auto found = options.find(std::string(option.key));
    // The type is tested before the read, so 1 or "true" does not count. For example, {"alert":
    // true, "badge": 1, "sound": false} gives Alert alone.
    if (found != options.end() && found->is_boolean() && found->get<bool>()) requested |= option.option;
  }
  return requested;
}

int authorizationStatusNumber(UNAuthorizationStatus status) {
  switch (status) {
    case UNAuthorizationStatus::NotDetermined: return -1;
    case UNAuthorizationStatus::Denied: return 0;
    case UNAuthorizationStatus::Authorized: return 1;
    case UNAuthorizationStatus::Provisional: return 2;
    case UNAuthorizationStatus::Ephemeral: return 3;
  }
  // Reached only by a status outside the listed ones, which then reads as not determined.
  return -1;
}

}  // namespace zol::messaging
