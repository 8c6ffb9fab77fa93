#pragma once
// Reports what the host follows of a page without the page seeing it: its scroll
// position and size, and the focus of its text inputs. A script in the host's own
// script world listens in every document of the view and posts to a message handler
// of that world, which page scripts cannot reach. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/linux/web/webkitgtk_user_content_controller.h"
#include "platform/web/web_types.h"

namespace zol::web::gtk {

class PageStateReporter {
 public:
  struct Listener {
    std::function<void(const PageScrollMetrics&)> scrolled;
    std::function<void(bool userIsInteracting)> focused;
    std::function<void()> blurred;
  };

  // The world the script runs in (shared with the host's own evaluations).
  static constexpr const char* kWorld = "zol-host";

  PageStateReporter(WebKitUserContentController& controller, Listener listener);
  ~PageStateReporter();
  PageStateReporter(const PageStateReporter&) = delete;
  PageStateReporter& operator=(const PageStateReporter&) = delete;

  // A script for the host world that reports the current metrics at once.
  static const char* reportNowScript();

 private:
  static void messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);

  WebKitUserContentManager* manager_;
  Listener listener_;
  gulong signalId_ = 0;
  bool registered_ = false;
};

}  // namespace zol::web::gtk
