// ScriptRuntimeFactory on JavaScriptCore.

#include <cassert>

#include "platform/linux/script/jsc_runtime.h"
#include "platform/log.h"
#include "platform/script_runtime.h"

namespace zol {

namespace {

// Holds at most one runtime for its whole life. runtime() returns null until
// startScriptApplication has created it.
class JscScriptRuntimeFactory final : public ScriptRuntimeFactory {
 public:
  JscScriptRuntimeFactory(std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate, Environment& environment,
                          ScriptRuntimeOptions options)
      : delegate_(std::move(delegate)), environment_(environment), options_(std::move(options)) {}

  // Shutdown is explicit because the runtime is held by shared_ptr: another holder could keep it
  // alive after this factory has gone.
  ~JscScriptRuntimeFactory() override {
    if (runtime_) runtime_->shutdown();
  }

  void startScriptApplication(const std::string& moduleName, std::shared_ptr<UIWindow> window,
                              const std::optional<Value>& launchOptions) override {
    // The main-queue rule is an assertion, so builds with NDEBUG do not check it.
    assert(environment_.dispatch.mainQueue()->runsTasksOnCurrentThread());
    // A second start leaves the running application and the window passed with it untouched.
    if (runtime_) {
      log::error("ScriptRuntime", "The script application is already running; \"" + moduleName + "\" was not started again");
      return;
    }
    std::shared_ptr<CapabilityProviding> provider = delegate_ ? delegate_->capabilityProvider() : nullptr;
    // The runtime has to exist before the next step, since the delegate receives it when asked for
    // the source location.
    runtime_ = std::make_shared<jsc::JscRuntime>(environment_, options_, std::move(provider));
    std::optional<std::filesystem::path> source = delegate_ ? delegate_->sourceLocation(runtime_.get()) : std::nullopt;
    // The root container is in the window before start() runs the script application. Without a
    // window the application starts with no root view made here.
    if (window) {
      auto rootController = runtime_->makeRootViewController();
      rootController->view().setFrame(window->bounds());
      window->setRootViewController(std::move(rootController));
      window->makeKeyAndVisible();
    }
    std::optional<Value> options = launchOptions;
    // A null launch value counts as no options, so start() sees one form of absence.
    if (options && options->is_null()) options.reset();
    runtime_->start(std::move(source), moduleName, std::move(options));
  }

  ScriptRuntime* runtime() override { return runtime_.get(); }

 private:
  std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate_;
  Environment& environment_;
  ScriptRuntimeOptions options_;
  std::shared_ptr<jsc::JscRuntime> runtime_;
};

}  // namespace

std::shared_ptr<ScriptRuntimeFactory> ScriptRuntimeFactory::create(std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate,
                                                                   Environment& environment, ScriptRuntimeOptions options) {
  return std::make_shared<JscScriptRuntimeFactory>(std::move(delegate), environment, std::move(options));
}

}  // namespace zol
