#pragma once
// The script runtime: runs the script application (main.jsbundle) on its own JS
// thread, creates native modules and view components by name, dispatches calls and
// delivers constants and events. See docs/script-runtime.md for the globals.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/script/capability_provider.h"
#include "platform/script/module_context.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

class ScriptRuntime;

// The runtime's default factory delegate: answers every question with the defaults.
// Subclasses override the location questions. May be asked on any thread.
class ScriptRuntimeFactoryDelegate {
 public:
  virtual ~ScriptRuntimeFactoryDelegate() = default;
  virtual std::optional<std::filesystem::path> bundleLocation() const { return std::nullopt; }
  virtual std::optional<std::filesystem::path> sourceLocation(const ScriptRuntime* /*runtime*/) const {
    return bundleLocation();
  }

  // The slot for the host's capability provider; read when the application starts.
  void setCapabilityProvider(std::shared_ptr<CapabilityProviding> provider) { capabilityProvider_ = std::move(provider); }
  const std::shared_ptr<CapabilityProviding>& capabilityProvider() const { return capabilityProvider_; }

 private:
  std::shared_ptr<CapabilityProviding> capabilityProvider_;
};

// Hooks of the embedding tool (zolhost): test globals and run-time observation.
struct ScriptRuntimeOptions {
  // Installs DeviceControl.send / DeviceControl.exit when set (zolhost --test).
  std::function<void(Value command, std::function<void(Value answer)> reply)> deviceControl;
  std::function<void(int status)> exit;
  // Called on the JS thread right before the registered component's factory runs.
  std::function<void()> willCallApplicationFactory;
};

class ScriptRuntime {
 public:
  virtual ~ScriptRuntime() = default;
  // The module context shared by the runtime's modules and components.
  virtual ModuleContext& moduleContext() = 0;
  // Runs `source` on the JS thread (tests, tools); the result as a Value or an error.
  virtual void evaluate(std::string source, std::function<void(Expected<Value>)> done) = 0;
  // Stops the JS thread and invalidates every module; idempotent. Main thread.
  virtual void shutdown() = 0;
};

// Starts script applications. Main thread only.
class ScriptRuntimeFactory {
 public:
  virtual ~ScriptRuntimeFactory() = default;

  // Keeps `delegate` and asks it its questions when the application starts.
  static std::shared_ptr<ScriptRuntimeFactory> create(std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate,
                                                      Environment& environment,
                                                      ScriptRuntimeOptions options = {});

  // Loads the bundle from the delegate's source location, starts the component
  // registered under `moduleName`, installs its root view as the window's content and
  // makes the window key and visible. A missing bundle is logged; the window is still
  // shown.
  virtual void startScriptApplication(const std::string& moduleName, std::shared_ptr<UIWindow> window,
                                      const std::optional<Value>& launchOptions) = 0;
  // The runtime of the started application, or null before the start.
  virtual ScriptRuntime* runtime() = 0;
};

}  // namespace zol
