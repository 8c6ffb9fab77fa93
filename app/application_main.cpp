#include "app/application_main.h"

namespace zol {

int UIApplicationMain(Environment& environment, std::shared_ptr<UIApplicationDelegate> delegate,
                      const std::optional<Value>& launchOptions, ApplicationMainHooks hooks) {
  UIApplication application(environment, std::move(delegate));
  if (hooks.applicationCreated) hooks.applicationCreated(application);
  bool launched = application.finishLaunching(launchOptions);
  if (hooks.didFinishLaunching) hooks.didFinishLaunching(application, launched);
  application.moveToState(UIApplicationState::Active);
  int status = environment.dispatch.runMainLoop();
  if (hooks.willExit) hooks.willExit(application);
  return status;
}

}  // namespace zol
