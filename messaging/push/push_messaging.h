#pragma once
// PushMessaging (NativeModules.PushMessaging): notification permission, APNs
// registration and token, the messaging client's registration tokens and topics, the
// notification that opened the application, and the background-handler handshake.
// Events arrive through ServiceEventEmitter (see push_events.h).
//
// Constants: "isAutoInitEnabled" (false without a client),
// "isRegisteredForRemoteNotifications", "isDeliveryMetricsExportToBigQueryEnabled".
// Operations run on the main queue; the module is created there. Completions from the
// messaging client and the notification centre settle the call from their thread.
// Operations that need the messaging client reject with "no-default-app" until
// configureApp made the default instance. Registered at load time under its class name.

#include <atomic>

#include "messaging/push/launch_observer.h"
#include "platform/script/native_module.h"

namespace zol::messaging {

class PushMessaging final : public NativeModule {
 public:
  // Uses the process's messaging layer and launch observer, bound on attach().
  PushMessaging();
  // Uses `observer` and its layer (tests).
  explicit PushMessaging(LaunchObserver& observer);

  std::string moduleName() const override { return "PushMessaging"; }
  const OperationTable& operations() const override { return operations_; }
  Value constants() override;
  ModuleQueue queue() const override { return ModuleQueue::Main; }
  bool requiresMainQueueSetup() const override { return true; }

  void attach(ModuleContext& context) override;

 private:
  OperationTable buildOperations();
  LaunchObserver& observer() const { return *observer_; }
  std::shared_ptr<MessagingClient> client() const { return observer().layer().messagingClient(); }

  void fetchMessagingToken(Invocation& call);
  void removeMessagingToken(Invocation& call);
  void readPushToken(Invocation& call);
  void writePushToken(Invocation& call);
  void askNotificationPermission(Invocation& call);
  void registerDevice(Invocation& call);
  void readNotificationPermission(PendingResult pending);
  void changeTopic(Invocation& call, bool join);

  LaunchObserver* observer_ = nullptr;
  std::atomic<bool> deliveryMetricsExport_ = false;
  OperationTable operations_;
};

}  // namespace zol::messaging
