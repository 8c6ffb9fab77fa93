#pragma once
// Permission options and authorization status as the script application gives and
// reads them. Pure; any thread.

#include "platform/notifications/notification_types.h"
#include "platform/value.h"

namespace zol::messaging {

// The options whose value in `options` equals true: "alert", "badge", "sound",
// "criticalAlert", "provisional", "announcement", "carPlay",
// "providesAppNotificationSettings". Other keys and values are ignored.
UNAuthorizationOptions authorizationOptionsFrom(const Value& options);

// -1 not determined, 0 denied, 1 authorized, 2 provisional, 3 ephemeral.
int authorizationStatusNumber(UNAuthorizationStatus status);

}  // namespace zol::messaging
