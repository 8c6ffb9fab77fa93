#pragma once
// What every subsystem may reach of the simulated device and the running application.
// Built once by the host at start-up and passed down by reference; outlives every
// module and view.

#include <filesystem>
#include <memory>

#include "platform/device_profile.h"
#include "platform/dispatch.h"
#include "platform/foundation.h"

namespace zol {

class Keychain;
class LocalAuthentication;
class NetworkReachability;
class SharedWebCredentials;
class UNUserNotificationCenter;
class ApnsConnection;

struct Environment {
  Dispatch& dispatch;
  const DeviceProfile& device;
  const Bundle& mainBundle;
  const Container& container;
  NotificationCenter& notificationCenter;
  UserDefaults& standardUserDefaults;
  // The device's own data (keychain, photo library, ...), outliving the container.
  std::filesystem::path deviceDataDirectory;
  // The device owner's authentication (passcode, biometry, prompts) and the device
  // keychain acting for this application; set by the host, shared with every module.
  std::shared_ptr<LocalAuthentication> localAuthentication = nullptr;
  std::shared_ptr<Keychain> keychain = nullptr;
  std::shared_ptr<SharedWebCredentials> sharedWebCredentials = nullptr;
  // Whether the device's network reaches anything; every HTTPS client consults it.
  std::shared_ptr<NetworkReachability> networkReachability = nullptr;
  // The device's notification centre for this application and its APNs connection.
  std::shared_ptr<UNUserNotificationCenter> userNotificationCenter = nullptr;
  std::shared_ptr<ApnsConnection> apns = nullptr;
};

}  // namespace zol
