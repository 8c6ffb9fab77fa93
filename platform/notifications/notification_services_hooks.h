#pragma once
// Work that other parts of the host attach to an application's notification services
// when the device sets them up (attachUserNotifications), before the application
// launches: for example watching for the end of launching. Hooks register during
// static initialisation and run on the main thread, in registration order.

#include <functional>

#include "platform/environment.h"

namespace zol {

using NotificationServicesHook = std::function<void(Environment&)>;

bool registerNotificationServicesHook(NotificationServicesHook hook);
void runNotificationServicesHooks(Environment& environment);

}  // namespace zol
