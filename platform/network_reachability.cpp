/*
 * Keeps the reachability flag and posts a notification when a call flips it; the flag already has
 * its new value when observers run.
 */
#include "platform/network_reachability.h"

#include "platform/device_profile.h"
#include "platform/foundation/notification_center.h"

namespace zol {

NetworkReachability::NetworkReachability(NotificationCenter& notifications, bool reachable)
    : notifications_(notifications), reachable_(reachable) {}

bool NetworkReachability::initiallyReachable(const DeviceProfile& device) {
  if (!device.network.is_object()) return true;
  auto found = device.network.find("reachable");
  return found == device.network.end() || !found->is_boolean() || found->get<bool>();
}

void NetworkReachability::setReachable(bool reachable) {
  // Swapping and comparing in one atomic step means that of two threads setting the same new value
  // just one posts.
  if (reachable_.exchange(reachable) == reachable) return;
  notifications_.post(kNetworkReachabilityChangedNotification, Value{{"reachable", reachable}});
}

}  // namespace zol
