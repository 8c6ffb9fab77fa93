#pragma once
// The application delegate. Its launch handler builds the script host (delegate,
// runtime factory, capability provider), creates the one window the size of the main
// screen and starts the script application "ZOLMobile" in it. Main thread only.
// Created once by the entry point and kept for the life of the process.

#include <functional>
#include <memory>
#include <optional>

#include "app/script_host_delegate.h"
#include "platform/script_runtime.h"
#include "platform/uikit/ui_application.h"

namespace zol {

// How the launch handler makes each piece; tests substitute recording makers.
struct AppDelegateParts {
  std::function<std::shared_ptr<ScriptHostDelegate>(const Environment&)> makeHostDelegate;
  std::function<std::shared_ptr<ScriptRuntimeFactory>(std::shared_ptr<ScriptRuntimeFactoryDelegate>)> makeRuntimeFactory;
  std::function<std::shared_ptr<CapabilityProviding>()> makeCapabilityProvider;
  std::function<std::shared_ptr<UIWindow>(Rect frame)> makeWindow;

  // The real pieces: ScriptHostDelegate on the main bundle, ScriptRuntimeFactory::create
  // with `options` on `environment`, CapabilityProvider and UIWindow.
  static AppDelegateParts standard(Environment& environment, ScriptRuntimeOptions options = {});
};

inline constexpr const char* kScriptModuleName = "ZOLMobile";

class AppDelegate final : public UIApplicationDelegate {
 public:
  explicit AppDelegate(AppDelegateParts parts) : parts_(std::move(parts)) {}

  // Always true: a missing script bundle is the runtime's to report.
  bool didFinishLaunchingWithOptions(UIApplication& application, const std::optional<Value>& launchOptions) override;

  std::shared_ptr<UIWindow> window() const override { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }
  const std::shared_ptr<ScriptHostDelegate>& scriptHostDelegate() const { return scriptHostDelegate_; }
  const std::shared_ptr<ScriptRuntimeFactory>& scriptRuntimeFactory() const { return scriptRuntimeFactory_; }

 private:
  AppDelegateParts parts_;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<ScriptHostDelegate> scriptHostDelegate_;
  std::shared_ptr<ScriptRuntimeFactory> scriptRuntimeFactory_;
};

}  // namespace zol
