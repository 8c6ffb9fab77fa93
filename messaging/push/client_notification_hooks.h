#pragma once
// ClientNotificationHooks: the messaging client's own interceptor. Through the
// application-delegate relay it hands the APNs token to the client (without a type:
// the client works the environment out) and runs the client's message handling on
// every remote notification (fetch answer: no data at once). On the notification
// centre it runs the same handling just before whichever delegate is set presents a
// notification or receives a tap.
//
// Installed once the default instance is configured, and only while the relay is
// enabled. Main thread.

#include <cstdint>
#include <memory>
#include <mutex>

#include "messaging/messaging_client.h"
#include "messaging/push/client_message_handler.h"
#include "platform/uikit/ui_application.h"

namespace zol::messaging {

class ClientNotificationHooks final : public UIApplicationDelegateCallbacks,
                                      public std::enable_shared_from_this<ClientNotificationHooks> {
 public:
  ClientNotificationHooks(std::weak_ptr<MessagingClient> client, std::shared_ptr<ClientMessageHandler> handler);
  ~ClientNotificationHooks() override;
  ClientNotificationHooks(const ClientNotificationHooks&) = delete;
  ClientNotificationHooks& operator=(const ClientNotificationHooks&) = delete;

  // Registers with `application`'s relay and watches its notification centre. False
  // (nothing installed) when the relay is disabled.
  bool install(UIApplication& application);
  // The default instance was configured again: its new client takes the tokens.
  void setClient(std::weak_ptr<MessagingClient> client);

  bool respondsTo(AppDelegateCallback callback) const override;
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                        const std::string& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application, const Error& error) override;
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    FetchCompletion completion) override;

 private:
  std::mutex mutex_;
  std::weak_ptr<MessagingClient> client_;
  std::shared_ptr<ClientMessageHandler> handler_;
  std::weak_ptr<UNUserNotificationCenter> center_;
  std::uint64_t centerObserver_ = 0;
};

}  // namespace zol::messaging
