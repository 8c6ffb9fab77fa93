#pragma once
// Whether the simulated device's network reaches anything (SCNetworkReachability). The
// device profile's `network.reachable` sets it at start; the device-control command
// `network` changes it while the application runs. While it is off, every HTTPS request
// fails as a network error. Thread-safe.

#include <atomic>
#include <string_view>

namespace zol {

class NotificationCenter;
struct DeviceProfile;

// Posted on the notification centre when reachability changes; user information
// {"reachable": boolean}. Observers run on the thread that changed it.
inline constexpr std::string_view kNetworkReachabilityChangedNotification = "ZOLNetworkReachabilityChangedNotification";

class NetworkReachability {
 public:
  // `notifications` outlives this object.
  NetworkReachability(NotificationCenter& notifications, bool reachable);
  NetworkReachability(const NetworkReachability&) = delete;
  NetworkReachability& operator=(const NetworkReachability&) = delete;

  // The profile's `network.reachable` when it is a boolean; true otherwise.
  static bool initiallyReachable(const DeviceProfile& device);

  bool isReachable() const { return reachable_.load(); }
  // Posts kNetworkReachabilityChangedNotification when the state changes.
  void setReachable(bool reachable);

 private:
  NotificationCenter& notifications_;
  std::atomic<bool> reachable_;
};

}  // namespace zol
