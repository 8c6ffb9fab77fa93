#pragma once
// Time-bound messages: a payload with a non-empty "google.c.cm.lt_start" is shown as
// a local notification at its start, or 10 seconds from now when the start has passed
// and its "google.c.cm.lt_end" lies ahead; otherwise it is dropped. Dates are
// "yyyy-MM-dd HH:mm:ss" in the device's time zone. Pure; any thread.

#include <optional>
#include <string>

#include "platform/expected.h"
#include "platform/foundation/calendar.h"
#include "platform/notifications/notification_types.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kTimeBoundStartKey = "google.c.cm.lt_start";
inline constexpr std::string_view kTimeBoundEndKey = "google.c.cm.lt_end";
inline constexpr Duration kLateTimeBoundDelay = std::chrono::seconds(10);

bool isTimeBound(const Value& payload);

// When to show it, or why it is dropped (an unreadable date, a window that is over).
Expected<Date> timeBoundMoment(const Value& payload, const Calendar& calendar, Date now);

// The local notification for it at `moment`: badge, body, title, sound and category
// from the payload's "gcm.notification." keys; the payload without its "aps",
// "gcm.notification.content-available" and "google.c.cm." keys as user information;
// "gcm.message_id" (or a new UUID) as identifier; a one-off calendar trigger to the
// second.
UNNotificationRequest timeBoundRequest(const Value& payload, Date moment, const Calendar& calendar);

}  // namespace zol::messaging
