/*
 * Creates the window, gives it a plain root view controller before unhiding it, and hands shared
 * ownership to the caller; no reference is stored here.
 */
#include "web/fullscreen_window.h"

#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol::web {

std::shared_ptr<FullscreenWindow> showFullscreenWindow(Rect fallback) {
  UIApplication* application = UIApplication::shared();
  auto window = std::make_shared<FullscreenWindow>(application ? application->mainScreen().bounds() : fallback);
  window->setRootViewController(std::make_shared<UIViewController>());
  window->setHidden(false);
  return window;
}

}  // namespace zol::web
