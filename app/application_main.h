#pragma once
// The process's application main loop (UIApplicationMain): creates the one
// UIApplication with `delegate`, finishes launching, makes the application active and
// runs the main loop until Dispatch::quitMainLoop. Returns the loop's status. Main
// thread only; called once per process.

#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/ui_application.h"

namespace zol {

struct ApplicationMainHooks {
  // Runs right after the application exists, before launching (e.g. to wire tools).
  std::function<void(UIApplication&)> applicationCreated;
  // Runs after the launch handler returned, before the loop.
  std::function<void(UIApplication&, bool launched)> didFinishLaunching;
  // Runs after the loop ended, while the application still exists (shut down here).
  std::function<void(UIApplication&)> willExit;
};

int UIApplicationMain(Environment& environment, std::shared_ptr<UIApplicationDelegate> delegate,
                      const std::optional<Value>& launchOptions = std::nullopt, ApplicationMainHooks hooks = {});

}  // namespace zol
