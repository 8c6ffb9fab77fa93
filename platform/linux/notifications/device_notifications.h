#pragma once
// What the simulated device does with notifications on the person's behalf: a push
// that APNs brings, a tap on a notification, the in-app settings button, a launch from
// a notification, and the listing of what the device holds. Used by device control
// and zolhost. Main thread only; each function answers before any script runs.

#include <optional>
#include <string>

#include "platform/expected.h"
#include "platform/notifications/notification_types.h"
#include "platform/uikit/ui_application.h"
#include "platform/value.h"

namespace zol::device_notifications {

// APNs brings `payload` (a dictionary) to the application in its current state:
// a visible notification is shown (asking the centre's delegate in the foreground);
// one with "content-available" 1 also reaches the application delegate with a fetch
// completion. The answer says what happened; the fetch result and the presentation
// options arrive later in the push log (listing()). Fails when the application is
// not registered with APNs (nothing can address it) or the payload is no dictionary.
Expected<Value> deliverPush(UIApplication& application, const Value& payload);

// The person taps a notification: a delivered one by identifier, or one made from
// `payload`. A tap brings the application to the foreground first.
Expected<Value> tapNotification(UIApplication& application, const std::optional<std::string>& identifier,
                                const std::optional<Value>& payload, std::string actionIdentifier);

// The person opens the application's notification settings, from a notification
// made from `payload` or from none.
Expected<Value> openNotificationSettings(UIApplication& application, const std::optional<Value>& payload);

// The launch options of a launch caused by tapping a notification with `payload`.
Value launchOptionsForNotification(const Value& payload);
// After such a launch: the tap's response reaches the centre's delegate.
void respondToLaunchNotification(UIApplication& application, const Value& payload);

// Permission, delivered and pending notifications with their triggers, the APNs
// registration and the pushes of this run.
Value listing(UIApplication& application);

// The notification a remote payload makes, with a new identifier.
UNNotification notificationFromPayload(UIApplication& application, const Value& payload);

}  // namespace zol::device_notifications
