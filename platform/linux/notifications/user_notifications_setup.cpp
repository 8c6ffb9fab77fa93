/*
 * Gives an environment its notification centre and push connection, both built on one state store
 * and the main queue, and then runs the notification hooks. The time zone is checked before
 * anything is assigned, so an error leaves the environment as it was.
 */
#include "platform/user_notifications.h"

#include "platform/notifications/notification_services_hooks.h"

namespace zol {

Expected<void> attachUserNotifications(Environment& environment, const std::string& bundleIdentifier) {
  auto calendar = Calendar::gregorian(environment.device.timeZone);
  if (!calendar) {
    return unexpected(Error::make("device", 1, "the device profile's time zone: " + calendar.error().message));
  }
  auto mainQueue = environment.dispatch.mainQueue();
  // One store for both, so the permission and the registration are saved together.
  auto state = NotificationStateStore::create(environment.deviceDataDirectory, bundleIdentifier);
  environment.userNotificationCenter = UNUserNotificationCenter::create({state, mainQueue, std::move(*calendar)});
  environment.apns = std::make_shared<ApnsConnection>(state, mainQueue);
  // The hooks come last because they are handed an environment that already has both services.
  runNotificationServicesHooks(environment);
  return {};
}

}  // namespace zol
