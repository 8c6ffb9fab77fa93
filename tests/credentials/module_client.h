#pragma once
// Drives a native module the way the script runtime does, on a TestEnvironment: made
// through the class registry, attached, each call run with its arguments and the
// dispatch drained; a call's settlement is recorded when (and if) it comes. Device
// control goes through the command registry as zolhost sends it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/script/class_registry.h"
#include "platform/testing/control_harness.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ui_window.h"

namespace zol::testing_support {

struct Settlement {
  bool resolved = false;
  Value value;  // resolved value
  std::string code;
  std::string message;
};

using PendingSettlement = std::shared_ptr<std::optional<Settlement>>;

class ModuleClient {
 public:
  ModuleClient(TestEnvironment& environment, const std::string& className)
      : environment_(environment), context_(environment.environment()) {
    const ModuleClass* moduleClass = ClassRegistry::shared().moduleClass(className);
    if (!moduleClass) throw std::runtime_error(className + " is not registered");
    module_ = moduleClass->create();
    module_->attach(context_);
  }

  NativeModule& module() { return *module_; }

  // Runs the operation and drains; the settlement stays empty while the call waits.
  PendingSettlement start(const std::string& name, ValueList arguments = {}) {
    PendingSettlement settled = begin(name, std::move(arguments));
    environment_.dispatch().drain();
    return settled;
  }
  // Runs the operation without draining.
  PendingSettlement begin(const std::string& name, ValueList arguments = {}) {
    const Operation* found = nullptr;
    for (const Operation& operation : module_->operations()) {
      if (operation.name == name) found = &operation;
    }
    if (!found) throw std::runtime_error("no operation " + name);
    auto settled = std::make_shared<std::optional<Settlement>>();
    PendingResult pending(
        [settled](Value value) { settled->emplace(Settlement{true, std::move(value), {}, {}}); },
        [settled](std::string code, std::string message, Value) {
          settled->emplace(Settlement{false, nullptr, std::move(code), std::move(message)});
        },
        name);
    Invocation invocation(std::move(arguments), {}, std::move(pending));
    found->run(invocation);
    return settled;
  }
  // A call that must settle without a prompt.
  Settlement call(const std::string& name, ValueList arguments = {}) {
    PendingSettlement settled = start(name, std::move(arguments));
    if (!settled->has_value()) {
      ADD_FAILURE() << name << " did not settle";
      return {};
    }
    return **settled;
  }

 private:
  TestEnvironment& environment_;
  RecordingModuleContext context_;
  std::shared_ptr<NativeModule> module_;
};

// The device's side: control commands through the registry, as zolhost sends them.
class DeviceHands {
 public:
  explicit DeviceHands(TestEnvironment& environment)
      : environment_(environment),
        harness_(environment.environment(), std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852)),
                 [&environment] { environment.dispatch().drain(); }) {}

  Expected<Value> send(Value command) { return harness_.send(command); }
  // Answers the showing prompt; fails the test when none shows.
  void answer(const char* result) {
    auto answered = send(Value{{"cmd", "authenticate"}, {"result", result}});
    EXPECT_TRUE(answered) << (answered ? "" : answered.error().message);
  }

 private:
  TestEnvironment& environment_;
  ControlHarness harness_;
};

}  // namespace zol::testing_support
