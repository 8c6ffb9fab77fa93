/*
 * Decides whether and when a push payload becomes a delayed local notification, then builds it.
 * isTimeBound tests the payload, timeBoundMoment picks a date or gives the reason for dropping it,
 * and timeBoundRequest turns payload and date into a request without checking the date again. No
 * state is kept; the current time and the calendar come in as arguments.
 */
#include "messaging/push/time_bound_message.h"

#include <cstdlib>

#include "messaging/push/message_record.h"
#include "platform/foundation/crypto.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kErrorDomain = "com.zol.messaging.time-bound";

// The badge may come as a number or as text: "3" gives 3.0. Text that does not begin with a number
// gives 0, while a missing key or empty text gives none.
std::optional<double> badgeNumber(const Value& payload) {
  auto found = payload.find("gcm.notification.badge");
  if (found == payload.end()) return std::nullopt;
  if (found->is_number()) return found->get<double>();
  if (found->is_string() && !found->get<std::string>().empty()) return std::atof(found->get<std::string>().c_str());
  return std::nullopt;
}

}  // namespace

bool isTimeBound(const Value& payload) { return !payloadText(payload, kTimeBoundStartKey).empty(); }

Expected<Date> timeBoundMoment(const Value& payload, const Calendar& calendar, Date now) {
  const std::string startText = payloadText(payload, kTimeBoundStartKey);
  auto start = calendar.parse(startText);
  if (!start) return unexpected(Error::make(std::string(kErrorDomain), 1, "unreadable start \"" + startText + "\""));
  // A start equal to now counts as passed. While the start lies ahead, the end is not looked at,
  // so an unreadable end does not matter yet.
  if (*start > now) return *start;
  if (!payload.contains(std::string(kTimeBoundEndKey)))
    return unexpected(Error::make(std::string(kErrorDomain), 2, "its start has passed and it has no end"));
  const std::string endText = payloadText(payload, kTimeBoundEndKey);
  auto end = calendar.parse(endText);
  if (!end) return unexpected(Error::make(std::string(kErrorDomain), 1, "unreadable end \"" + endText + "\""));
  // An end equal to now still passes: with start, end and now all at 12:00:00 the moment is
  // 12:00:10.
  if (*end < now) return unexpected(Error::make(std::string(kErrorDomain), 2, "its end has passed"));
  return now + std::chrono::duration_cast<Date::duration>(kLateTimeBoundDelay);
}

UNNotificationRequest timeBoundRequest(const Value& payload, Date moment, const Calendar& calendar) {
  UNNotificationContent content;
  content.badge = badgeNumber(payload);
  content.body = payloadText(payload, "gcm.notification.body");
  content.title = payloadText(payload, "gcm.notification.title");
  if (auto sound = payloadText(payload, "gcm.notification.sound"); !sound.empty()) content.sound = sound;
  content.categoryIdentifier = payloadText(payload, "gcm.notification.click_action");

  Value userInfo = Value::object();
  for (const auto& [key, value] : payload.items()) {
    // The prefix test also removes the start and end keys, so the user information of the local
    // notification no longer marks it as time-bound.
    if (key == "aps" || key == "gcm.notification.content-available" || key.starts_with("google.c.cm.")) continue;
    userInfo[key] = value;
  }
  content.userInfo = std::move(userInfo);

  std::string identifier = payloadText(payload, "gcm.message_id");
  // iOS replaces a pending request that has the same identifier, so the message ID keeps a
  // repeated message from being scheduled twice. A fresh UUID replaces nothing.
  if (identifier.empty()) identifier = crypto::uuidString();
  return UNNotificationRequest{std::move(identifier), std::move(content),
                               UNNotificationTrigger::calendar(calendar.components(moment), false)};
}

}  // namespace zol::messaging
