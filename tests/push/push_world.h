#pragma once
// A simulated device with local installations and messaging services, an application
// whose delegate records its callbacks, the messaging layer with its launch observer,
// and the PushMessaging module attached to a recording runtime. The event channel is
// ready and listens to every messaging event, so events arrive in `events()` in order.
// Operations are called as the runtime would; the clock only moves when a test says.
// Test thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/messaging_layer.h"
#include "messaging/push/launch_observer.h"
#include "messaging/push/push_messaging.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/fake_messaging_service.h"
#include "platform/testing/fake_notification_delegates.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"

namespace zol::messaging::testing {

struct CallOutcome {
  bool settled = false;
  std::optional<Value> resolved;
  std::string code;
  std::string message;
  bool rejected() const { return settled && !resolved; }
};

struct SentEvent {
  std::string name;  // with the channel's prefix
  Value body;
};

class PushWorld {
 public:
  struct Options {
    Value info = Value::object();  // extra Info.plist keys
    // The JSON configuration (Info.plist "firebase_json_raw"); none when null.
    Value jsonConfiguration = nullptr;
    // The application delegate's own remote-notification callbacks.
    std::set<AppDelegateCallback> delegateImplements = {};
    std::optional<Value> launchOptions;
    UIApplicationState launchState = UIApplicationState::Inactive;
  };

  PushWorld() : PushWorld(Options{}) {}
  explicit PushWorld(Options options);
  ~PushWorld();

  // Configures the default instance, as the script application's configureApp does.
  void configure();
  // The person answers the permission prompt (asks for one first when none shows).
  void grantPermission();

  CallOutcome call(const std::string& operation, ValueList arguments = {}) { return *start(operation, arguments); }
  // The outcome as it stands now and as it changes later (for calls that wait).
  std::shared_ptr<CallOutcome> start(const std::string& operation, ValueList arguments = {});
  // The device hands over a remote notification; the system's answers land in the
  // returned list once they come.
  std::shared_ptr<std::vector<UIBackgroundFetchResult>> deliver(const Value& payload);

  std::vector<SentEvent> takeEvents();
  TestEnvironment& test() { return *test_; }
  ManualDispatch& dispatch() { return test_->dispatch(); }
  UIApplication& application() { return *application_; }
  FakeNotificationAppDelegate& delegate() { return *delegate_; }
  LaunchObserver& observer() { return *observer_; }
  MessagingLayer& layer() { return *layer_; }
  UNUserNotificationCenter& center() { return *test_->environment().userNotificationCenter; }
  FakeMessagingService& messaging() { return messaging_; }

 private:
  FakeInstallationsService installations_;
  FakeMessagingService messaging_;
  std::unique_ptr<TestEnvironment> test_;
  ServiceAppRegistry registry_;
  ServiceEventEmitter events_;
  std::unique_ptr<MessagingLayer> layer_;
  std::unique_ptr<LaunchObserver> observer_;
  std::shared_ptr<FakeAppDelegateCallbacks::Journal> journal_;
  std::shared_ptr<FakeNotificationAppDelegate> delegate_;
  std::unique_ptr<UIApplication> application_;
  std::unique_ptr<RecordingModuleContext> runtime_;
  std::shared_ptr<PushMessaging> module_;
  std::vector<SentEvent> sent_;
};

inline constexpr const char* kSenderId = "123456789012";

}  // namespace zol::messaging::testing
