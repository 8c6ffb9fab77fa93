// The host's messaging layer watches every launch from program load on: the launch
// observer starts observing as soon as the device sets up the application's
// notification services. Kept out of zol_messaging so tests that make their own
// observers do not get the process's one as well.

#include "messaging/push/launch_observer.h"
#include "platform/notifications/notification_services_hooks.h"

namespace zol::messaging {
namespace {

[[maybe_unused]] const bool kLaunchObserverRegistered = registerNotificationServicesHook(
    [](Environment& environment) { LaunchObserver::shared(environment).observe(); });

}  // namespace
}  // namespace zol::messaging
