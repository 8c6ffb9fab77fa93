/*
 * Builds notification settings from a permission and notification content from a push payload, and
 * turns these types into dictionaries and names. fromRemotePayload copies the payload whole into
 * userInfo, then picks the display fields out of its `aps` dictionary; toValue writes the filled
 * fields out again. Settings come from a status and the granted options, mostly through
 * settingFor. Parsing is lenient: payload fields of the wrong type are passed over, not reported.
 */
#include "platform/notifications/notification_types.h"

#include <array>
#include <utility>

namespace zol {
namespace {

// A missing key and a value that is not a string both give empty text, so callers can choose a
// fallback with a single empty() test.
std::string textAt(const Value& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  return found != dictionary.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Names come out in the table's order, and a set flag without a table entry is left out.
template <typename Options>
Value namesOf(Options options, const std::initializer_list<std::pair<Options, const char*>>& table) {
  Value names = Value::array();
  for (const auto& [flag, name] : table) {
    if (contains(options, flag)) names.push_back(name);
  }
  return names;
}

// While the status is NotDetermined, every option reads NotSupported, granted or not. After that
// an option needs both a status that allows notifications and its own grant; lacking either gives
// Disabled.
UNNotificationSetting settingFor(UNAuthorizationStatus status, UNAuthorizationOptions granted,
                                 UNAuthorizationOptions option) {
  if (status == UNAuthorizationStatus::NotDetermined) return UNNotificationSetting::NotSupported;
  return allowsNotifications(status) && contains(granted, option) ? UNNotificationSetting::Enabled
                                                                  : UNNotificationSetting::Disabled;
}

}  // namespace

UNNotificationSettings UNNotificationSettings::forAuthorization(UNAuthorizationStatus status,
                                                                UNAuthorizationOptions granted) {
  UNNotificationSettings settings;
  settings.authorizationStatus = status;
  settings.soundSetting = settingFor(status, granted, UNAuthorizationOptions::Sound);
  settings.badgeSetting = settingFor(status, granted, UNAuthorizationOptions::Badge);
  settings.alertSetting = settingFor(status, granted, UNAuthorizationOptions::Alert);
  settings.carPlaySetting = settingFor(status, granted, UNAuthorizationOptions::CarPlay);
  settings.criticalAlertSetting = settingFor(status, granted, UNAuthorizationOptions::CriticalAlert);
  settings.announcementSetting = settingFor(status, granted, UNAuthorizationOptions::Announcement);
  // The list and lock screen follow the permission itself, as the device's defaults do.
  const auto shown = status == UNAuthorizationStatus::NotDetermined ? UNNotificationSetting::NotSupported
                     : allowsNotifications(status)                  ? UNNotificationSetting::Enabled
                                                                    : UNNotificationSetting::Disabled;
  settings.notificationCenterSetting = shown;
  // Provisional permission keeps notifications off the lock screen, while the notification centre
  // still follows `shown`.
  settings.lockScreenSetting = status == UNAuthorizationStatus::Provisional ? UNNotificationSetting::Disabled : shown;
  // Depends on the grant alone, whatever the status.
  settings.providesAppNotificationSettings = contains(granted, UNAuthorizationOptions::ProvidesAppNotificationSettings);
  return settings;
}

UNNotificationContent UNNotificationContent::fromRemotePayload(const Value& payload) {
  UNNotificationContent content;
  if (!payload.is_object()) return content;
  // Copied before `aps` is looked at, so a payload without a usable `aps` still delivers its
  // custom keys.
  content.userInfo = payload;
  auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object()) return content;
  if (auto alert = aps->find("alert"); alert != aps->end()) {
    if (alert->is_string()) {
      content.body = alert->get<std::string>();
    } else if (alert->is_object()) {
      // Without the application's string tables, a localisation key shows as itself.
      content.title = textAt(*alert, "title");
      // The key stands in when the plain text is missing, empty or not a string: {"title-loc-key":
      // "HI"} gives the title "HI".
      if (content.title.empty()) content.title = textAt(*alert, "title-loc-key");
      content.subtitle = textAt(*alert, "subtitle");
      if (content.subtitle.empty()) content.subtitle = textAt(*alert, "subtitle-loc-key");
      content.body = textAt(*alert, "body");
      if (content.body.empty()) content.body = textAt(*alert, "loc-key");
    }
  }
  // Zero counts as a badge: the field is then present with the value 0, which differs from having
  // no badge.
  if (auto badge = aps->find("badge"); badge != aps->end() && badge->is_number()) content.badge = badge->get<double>();
  if (auto sound = aps->find("sound"); sound != aps->end()) {
    if (sound->is_string()) {
      content.sound = sound->get<std::string>();
    } else if (sound->is_object()) {
      // A dictionary without a name still sets the sound, to empty text, so the content counts as
      // having one.
      content.sound = textAt(*sound, "name");
    }
  }
  content.categoryIdentifier = textAt(*aps, "category");
  content.threadIdentifier = textAt(*aps, "thread-id");
  return content;
}

// Sound and badge are tested for presence, not value: an `aps` of {"badge": 0} is visible, while
// {"alert": ""} is not.
bool UNNotificationContent::isVisible() const {
  return !title.empty() || !subtitle.empty() || !body.empty() || sound.has_value() || badge.has_value();
}

Value UNNotificationContent::toValue() const {
  // Empty texts are left out, so readers find a missing key instead of an empty string. Badge and
  // sound are written whenever present, even as 0 or empty text, and userInfo is written in every
  // case.
  Value value = Value::object();
  if (!title.empty()) value["title"] = title;
  if (!subtitle.empty()) value["subtitle"] = subtitle;
  if (!body.empty()) value["body"] = body;
  if (badge) value["badge"] = *badge;
  if (sound) value["sound"] = *sound;
  if (!categoryIdentifier.empty()) value["categoryIdentifier"] = categoryIdentifier;
  if (!threadIdentifier.empty()) value["threadIdentifier"] = threadIdentifier;
  value["userInfo"] = userInfo;
  return value;
}

Value UNNotificationTrigger::toValue() const {
  // A push carries no schedule, so its type is enough; any other kind is written as a calendar
  // trigger.
  if (kind == Kind::Push) return Value{{"type", "push"}};
  return Value{{"type", "calendar"}, {"dateComponents", dateComponents.toValue()}, {"repeats", repeats}};
}

std::string_view authorizationStatusName(UNAuthorizationStatus status) {
  switch (status) {
    case UNAuthorizationStatus::NotDetermined: return "notDetermined";
    case UNAuthorizationStatus::Denied: return "denied";
    case UNAuthorizationStatus::Authorized: return "authorized";
    case UNAuthorizationStatus::Provisional: return "provisional";
    case UNAuthorizationStatus::Ephemeral: return "ephemeral";
  }
  // Reached just for a value outside the enumeration, such as one cast from an unknown integer.
  return "notDetermined";
}

Value presentationOptionNames(UNNotificationPresentationOptions options) {
  using O = UNNotificationPresentationOptions;
  // Badge and Banner together give ["badge", "banner"]; no options give an empty array.
  return namesOf(options, {{O::Badge, "badge"}, {O::Sound, "sound"}, {O::Alert, "alert"}, {O::List, "list"},
                           {O::Banner, "banner"}});
}

Value authorizationOptionNames(UNAuthorizationOptions options) {
  using O = UNAuthorizationOptions;
  return namesOf(options, {{O::Badge, "badge"},
                           {O::Sound, "sound"},
                           {O::Alert, "alert"},
                           {O::CarPlay, "carPlay"},
                           {O::CriticalAlert, "criticalAlert"},
                           {O::ProvidesAppNotificationSettings, "providesAppNotificationSettings"},
                           {O::Provisional, "provisional"},
                           {O::Announcement, "announcement"}});
}

}  // namespace zol
