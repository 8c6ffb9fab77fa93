#pragma once
// A started script runtime on manual dispatch: inline bundles, a small fake module
// ("Echo") and a fake view component ("FakeView") that records what reaches it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/script/capability_provider.h"
#include "platform/script_runtime.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ui_window.h"

namespace zol::testing_support {

// Records every call it gets; the test reads the log after draining.
class FakeView : public ComponentView {
 public:
  FakeView(ComponentContext& context, int tag);
  ~FakeView() override;
  // The live fake view with `tag`, or null.
  static FakeView* withTag(int tag);
  UIView& view() override { return *view_; }
  void handleCommand(std::string_view command, const ValueList& arguments) override;
  void prepareForRecycle() override;
  void invalidate() override;
  void sendEvent(std::string_view eventName, Value payload) { emitEvent(eventName, std::move(payload)); }

  static std::vector<std::string>& journal();

 protected:
  void applyProperty(std::string_view name, const Value& value) override;

 private:
  std::shared_ptr<UIView> view_;
};

class EchoModule : public NativeModule {
 public:
  EchoModule();
  std::string moduleName() const override { return "Echo"; }
  const OperationTable& operations() const override { return operations_; }
  Value constants() override;
  void invalidate() override { ++invalidations; }

  int constantReads = 0;
  int invalidations = 0;
  std::vector<PendingResult> held;

 private:
  OperationTable operations_;
};

// Operations on the main queue; records each run.
class MainEchoModule : public NativeModule {
 public:
  MainEchoModule();
  std::string moduleName() const override { return "MainEcho"; }
  const OperationTable& operations() const override { return operations_; }
  ModuleQueue queue() const override { return ModuleQueue::Main; }

  int runs = 0;

 private:
  OperationTable operations_;
};

class FakeProvider : public StaticCapabilityProvider {
 public:
  explicit FakeProvider(std::shared_ptr<EchoModule> echo, std::shared_ptr<MainEchoModule> mainEcho);

  static const ViewClass& fakeViewClass();
};

class ScriptRuntimeTest : public ::testing::Test {
 protected:
  ScriptRuntimeTest();
  ~ScriptRuntimeTest() override;

  // Writes main.jsbundle (unless null) and starts "ZOLMobile"; drains.
  void start(const char* bundle, std::optional<Value> launchOptions = std::nullopt);
  // Evaluates `source`, drains, and returns its value (fails the test on an exception).
  Value eval(const std::string& source);
  // Awaits the promise (or value) of `expression`: {"ok": value} or
  // {"error": {"name", "message", "code", "userInfo"}}.
  Value settle(const std::string& expression);
  // Like eval, but runs only the serial queues (JS and modules), never main.
  Value evalOffMain(const std::string& source);
  void drain() { environment.dispatch().drain(); }
  ScriptRuntime& runtime() { return *factory->runtime(); }

  TestEnvironment environment;
  LogCapture logs;
  std::shared_ptr<EchoModule> echo = std::make_shared<EchoModule>();
  std::shared_ptr<MainEchoModule> mainEcho = std::make_shared<MainEchoModule>();
  std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>(echo, mainEcho);
  ScriptRuntimeOptions options;
  std::shared_ptr<ScriptRuntimeFactory> factory;
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
};

}  // namespace zol::testing_support
