#pragma once
// ServiceApps (NativeModules.ServiceApps): configures, lists and deletes the messaging
// client instances, reads the configuration sources and the preferences suite, sets the
// service log level, and controls the event channel (ServiceEventEmitter).
//
// Constants: "NATIVE_FIREBASE_APPS" (app records of every configured instance) and
// "FIREBASE_RAW_JSON" (the JSON configuration's text, "{}" without one).
// Operations run on the main queue; the module is created there. Rejections carry the
// messaging layer's error (ServiceRejection). When the runtime goes away the event
// channel is reset. Registered at load time under its class name.

#include "messaging/messaging_layer.h"
#include "platform/script/native_module.h"

namespace zol::messaging {

class ServiceApps final : public NativeModule {
 public:
  // Uses the process's messaging layer, bound on attach().
  ServiceApps();
  // Uses `layer` (tests).
  explicit ServiceApps(MessagingLayer& layer);

  std::string moduleName() const override { return "ServiceApps"; }
  const OperationTable& operations() const override { return operations_; }
  Value constants() override;
  ModuleQueue queue() const override { return ModuleQueue::Main; }
  bool requiresMainQueueSetup() const override { return true; }

  void attach(ModuleContext& context) override;
  void invalidate() override;

 private:
  OperationTable buildOperations();
  MessagingLayer& layer() const { return *layer_; }

  void configureApp(Invocation& call);
  void removeApp(Invocation& call);

  MessagingLayer* layer_ = nullptr;
  OperationTable operations_;
};

}  // namespace zol::messaging
