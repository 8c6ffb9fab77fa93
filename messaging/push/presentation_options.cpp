/*
 * Builds the foreground presentation set by looking up each known name in the configured list, so
 * order and duplicates do not matter.
 */
#include "messaging/push/presentation_options.h"

#include <algorithm>

namespace zol::messaging {

UNNotificationPresentationOptions foregroundPresentationOptions(const Value& listed) {
  using Options = UNNotificationPresentationOptions;
  Options options = Options::None;
  if (!listed.is_array()) return options;
  auto has = [&listed](std::string_view name) {
    // Names match exactly, including case; entries that are not texts are skipped.
    return std::any_of(listed.begin(), listed.end(),
                       [name](const Value& entry) { return entry.is_string() && entry.get<std::string>() == name; });
  };
  if (has("badge")) options |= Options::Badge;
  if (has("sound")) options |= Options::Sound;
  // So ["alert", "banner", "badge"] gives Badge and Banner, while ["alert", "badge"] gives Badge
  // and Alert.
  if (has("banner") || has("list")) {
    if (has("banner")) options |= Options::Banner;
    if (has("list")) options |= Options::List;
  } else if (has("alert")) {
    options |= Options::Alert;
  }
  return options;
}

}  // namespace zol::messaging
