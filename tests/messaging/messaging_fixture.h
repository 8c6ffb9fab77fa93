#pragma once
// A simulated device with the messaging layer of its own (registry, event channel,
// installation store on the device keychain) and a ServiceApps module attached to a
// recording runtime. Operations are called as the runtime would and their outcome
// recorded. Test thread only.

#include <memory>
#include <optional>
#include <string>

#include "messaging/messaging_layer.h"
#include "messaging/service_apps.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"

namespace zol::messaging::testing {

inline constexpr const char* kApiKey = "AIzaSyA-1234567890_abcdefghijklmnopqrst";
inline constexpr const char* kAppId = "1:123456789012:ios:abcdef0123456789";
inline constexpr const char* kSenderId = "123456789012";
inline constexpr const char* kProjectId = "zol-test";

// Options a script application would pass for a working instance.
Value validOptions();

struct CallOutcome {
  bool settled = false;
  std::optional<Value> resolved;
  std::string code;
  std::string message;
  Value userInfo;
  bool rejected() const { return settled && !resolved; }
};

class MessagingFixture {
 public:
  explicit MessagingFixture(TestEnvironment::Options options = {});
  ~MessagingFixture();

  // Calls `operation` with `arguments` on the module, then runs what it queued.
  CallOutcome call(const std::string& operation, ValueList arguments = {});

  TestEnvironment& test() { return *test_; }
  MessagingLayer& layer() { return *layer_; }
  ServiceApps& module() { return *module_; }
  RecordingModuleContext& runtime() { return *runtime_; }
  ServiceAppRegistry& registry() { return registry_; }
  ServiceEventEmitter& events() { return events_; }

 private:
  std::unique_ptr<TestEnvironment> test_;
  ServiceAppRegistry registry_;
  ServiceEventEmitter events_;
  std::unique_ptr<MessagingLayer> layer_;
  std::unique_ptr<RecordingModuleContext> runtime_;
  std::shared_ptr<ServiceApps> module_;
};

}  // namespace zol::messaging::testing
