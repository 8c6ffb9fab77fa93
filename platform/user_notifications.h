#pragma once
// User notifications on the simulated device: the notification centre with its
// permission, requests and delegate; the APNs connection that registers the
// application; and what the device keeps about both in its own data.

#include <string>

#include "platform/environment.h"
#include "platform/expected.h"
#include "platform/notifications/apns_connection.h"
#include "platform/notifications/notification_state_store.h"
#include "platform/notifications/notification_types.h"
#include "platform/notifications/user_notification_center.h"

namespace zol {

// Gives `environment` the device's notification centre and APNs connection for the
// application `bundleIdentifier`, keeping their state in the device data directory.
// Fails when the device profile's time zone is unknown. Main thread, at start-up.
Expected<void> attachUserNotifications(Environment& environment, const std::string& bundleIdentifier);

}  // namespace zol
