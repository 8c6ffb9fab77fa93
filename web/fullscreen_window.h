#pragma once
// The window a page's full-screen element (a video, typically) is shown in, above the
// application's own window, as the system's full-screen player does. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/ui_window.h"

namespace zol::web {

class FullscreenWindow final : public UIWindow {
 public:
  using UIWindow::UIWindow;
  std::string className() const override { return "WebFullscreenWindow"; }
};

// A full-screen window the size of the main screen (the `fallback` frame when no
// application runs), shown at once: showing it posts the window-visible notification.
std::shared_ptr<FullscreenWindow> showFullscreenWindow(Rect fallback);

}  // namespace zol::web
