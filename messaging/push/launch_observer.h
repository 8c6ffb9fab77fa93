#pragma once
// LaunchObserver: sets the messaging layer up on the application once launching has
// finished, and holds what the messaging module reads of it.
//
// On launching finished, in order: MessagingAppHooks registers with the
// application-delegate relay, which is installed (with the relay switched off, the
// hooks are attached to the delegate's class for remote notifications only, so token
// and registration-failure callbacks reach no one); NotificationCenterHandler takes
// over the notification centre's delegate; the application registers with APNs
// unless "messaging_ios_auto_register_for_remote_messages" is false; and a launch
// from a remote notification while in the background sets the launched-in-background
// flag and registers once more. Returning to the foreground clears the flag.
//
// When the default instance's messaging client is made (configureApp), it gets the
// APNs token already delivered, the token-refresh events ("messaging_token_refresh")
// and, with the relay enabled, ClientNotificationHooks.
//
// Main thread, apart from the flag and the getters, which any thread may read. One
// per process in the host (shared()); tests make their own.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "messaging/messaging_layer.h"
#include "messaging/push/background_handler_gate.h"
#include "messaging/push/client_message_handler.h"
#include "messaging/push/client_notification_hooks.h"
#include "messaging/push/messaging_app_hooks.h"
#include "messaging/push/notification_center_handler.h"
#include "platform/foundation/notification_center.h"

namespace zol::messaging {

inline constexpr std::string_view kAutoRegisterKey = "messaging_ios_auto_register_for_remote_messages";

class LaunchObserver {
 public:
  // The observer of the process, bound to the environment of its first caller.
  static LaunchObserver& shared(Environment& environment);

  LaunchObserver(Environment& environment, MessagingLayer& layer);
  ~LaunchObserver();
  LaunchObserver(const LaunchObserver&) = delete;
  LaunchObserver& operator=(const LaunchObserver&) = delete;

  // Starts watching for launching finished and the return to the foreground; once.
  void observe();

  MessagingLayer& layer() const { return layer_; }
  MessagingAppHooks& appHooks() { return *appHooks_; }
  BackgroundHandlerGate& backgroundHandler() { return gate_; }
  // Null before launching finished.
  std::shared_ptr<NotificationCenterHandler> centerHandler() const;
  std::shared_ptr<ClientNotificationHooks> clientHooks() const;
  bool launchedInBackground() const { return launchedInBackground_; }

  // The launch steps above; observe() calls them, tests may too.
  void didFinishLaunching(UIApplication& application, const Value& launchOptions);
  void willEnterForeground();

 private:
  void deviceTokenArrived(const std::string& token);
  void clientMade(const std::shared_ptr<MessagingClient>& client);

  Environment& environment_;
  MessagingLayer& layer_;
  std::shared_ptr<TaskRunner> mainQueue_;
  BackgroundHandlerGate gate_;
  std::shared_ptr<MessagingAppHooks> appHooks_;
  std::shared_ptr<ClientMessageHandler> messageHandler_;
  std::atomic<bool> launchedInBackground_ = false;
  NotificationCenter::Observation launching_;
  NotificationCenter::Observation foreground_;
  bool observing_ = false;
  // configureApp may come from any thread; the launch runs on the main thread.
  mutable std::mutex mutex_;
  bool launched_ = false;
  std::shared_ptr<NotificationCenterHandler> centerHandler_;
  std::shared_ptr<ClientNotificationHooks> clientHooks_;
  std::optional<std::string> deviceToken_;
};

}  // namespace zol::messaging
