#pragma once
// MessagingAppHooks: the messaging layer's interceptor of the application delegate.
// It completes device registrations asked for by registerDevice, hands the APNs token
// on, and turns remote notifications into events:
// - active or inactive: "messaging_message_received" at once, fetch answer no data;
// - background: the record waits for the script application's background handler
//   (BackgroundHandlerGate) and goes out as "messaging_message_received_background";
//   the fetch answer is new data kBackgroundFetchAllowance after arrival, whatever the
//   script application does, and a background task covers that time.
// A payload without "gcm.message_id" is not the messaging layer's: answered no data.
//
// Main thread. Every pending registration and fetch completion is completed exactly once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "messaging/push/background_handler_gate.h"
#include "messaging/service_event_emitter.h"
#include "platform/script/completion.h"
#include "platform/uikit/ui_application.h"

namespace zol::messaging {

inline constexpr Duration kBackgroundFetchAllowance = std::chrono::seconds(25);
inline constexpr Duration kRegistrationCheckDelay = std::chrono::seconds(10);

class MessagingAppHooks final : public UIApplicationDelegateCallbacks {
 public:
  struct Services {
    std::shared_ptr<TaskRunner> mainQueue;
    ServiceEventEmitter& events;
    BackgroundHandlerGate& gate;
    // The device token's raw bytes, as APNs gave them.
    std::function<void(const std::string&)> deviceTokenArrived;
  };

  explicit MessagingAppHooks(Services services);
  ~MessagingAppHooks() override;

  // registerDevice: true at once when registered; otherwise asks APNs and settles with
  // its answer, or rejects with "unknown-error" when none came after
  // kRegistrationCheckDelay. Several calls may wait together; each is settled once.
  void registerDevice(UIApplication& application, PendingResult pending);
  std::size_t pendingRegistrations() const { return pending_.size(); }

  bool respondsTo(AppDelegateCallback callback) const override;
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                        const std::string& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application, const Error& error) override;
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    FetchCompletion completion) override;

 private:
  void checkRegistration(std::uint64_t id);

  Services services_;
  std::shared_ptr<MessagingAppHooks*> self_;
  std::map<std::uint64_t, PendingResult> pending_;
  std::uint64_t nextRegistration_ = 1;
};

}  // namespace zol::messaging
