/*
 * Resolves a command's integer tag to a view in the application delegate's window and refuses a
 * view without an inner web view, so callers can use the result at once.
 */
#include "web/web_view_for_command.h"

#include <string>

#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"

namespace zol::web {

// The pointer carries no ownership and may be null, so callers test it and do not keep it across
// asynchronous work.
UIWindow* keyWindow(ControlContext& context) {
  auto window = context.application.delegate().window();
  return window.get();
}

Expected<WebContentView*> webViewForCommand(const Value& command, ControlContext& context) {
  auto tag = command.find("tag");
  if (tag == command.end() || !tag->is_number_integer())
    return controlError(command.value("cmd", "") + ": \"tag\" must be a view tag");
  UIWindow* window = keyWindow(context);
  UIView* view = window ? window->viewWithTag(tag->get<int>()) : nullptr;
  WebContentView* webView = WebContentView::fromView(view);
  if (!webView)
    return controlError(command.value("cmd", "") + ": no web content view with tag " + std::to_string(tag->get<int>()));
  // Callers use innerWebView() without a test of their own on the strength of this check.
  if (!webView->innerWebView())
    return controlError(command.value("cmd", "") + ": the view with tag " + std::to_string(tag->get<int>()) +
                        " shows no page yet");
  return webView;
}

}  // namespace zol::web
