// Device-control commands for web pages: answering a page dialog or a camera and
// microphone request, ending a view's web content process and clicking an element as
// a person would.

#include <memory>
#include <string>

#include "platform/device_control.h"
#include "platform/uikit/ui_alert_controller.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"
#include "web/media_capture_prompts.h"
#include "web/web_content_view.h"
#include "web/web_view_for_command.h"

namespace zol::web {

namespace {

// The alert must be the controller presented on top of the key window's root; with another kind of
// controller on top the cast gives null and the command is refused. Both fields are checked before
// the alert is touched, so a refused command leaves its text and buttons as they were.
void answerAlert(const Value& command, ControlContext& context, ControlReply reply) {
  UIWindow* window = keyWindow(context);
  auto* alert = dynamic_cast<UIAlertController*>(
      window ? topmostPresentedController(window->rootViewController()) : nullptr);
  if (!alert) return reply(controlError("alert: no alert is shown"));
  auto button = command.find("button");
  // With two actions, 0 and 1 pass and 2 is refused; an alert without actions refuses every index.
  // The sign is tested before the unsigned read, where a negative number would wrap to a huge one.
  if (button == command.end() || !button->is_number_integer() || button->get<int>() < 0 ||
      button->get<std::size_t>() >= alert->actions().size())
    return reply(controlError("alert: \"button\" must be an index below " + std::to_string(alert->actions().size())));
  // The text is optional and goes into the first field only, before the tap, so the button's
  // handler can read it.
  if (auto text = command.find("text"); text != command.end()) {
    if (!text->is_string()) return reply(controlError("alert: \"text\" must be a text"));
    if (alert->textFields().empty()) return reply(controlError("alert: this alert has no text field"));
    alert->setTextFieldText(0, text->get<std::string>());
  }
  // The answer is built before the tap, while the alert still has its message and actions. It
  // names the button by title, not by index.
  Value answer = {{"message", alert->message()},
                  {"button", alert->actions()[button->get<std::size_t>()].title}};
  // Keep the alert alive while its presenter lets go of it.
  auto keep = alert->shared_from_this();
  alert->tapAction(button->get<std::size_t>());
  reply(std::move(answer));
}

// The reply is an empty object, sent as soon as the call returns; it does not report how the page
// or the application reacts.
void terminateWebProcess(const Value& command, ControlContext& context, ControlReply reply) {
  auto webView = webViewForCommand(command, context);
  if (!webView) return reply(unexpected(webView.error()));
  (*webView)->innerWebView()->terminateWebProcess();
  reply(Value::object());
}

// Works in two halves: the page reports where the element's centre is, then the callback clicks
// that point. The reply for a valid command therefore comes only after this function has returned.
void click(const Value& command, ControlContext& context, ControlReply reply) {
  auto webView = webViewForCommand(command, context);
  if (!webView) return reply(unexpected(webView.error()));
  auto selector = command.find("selector");
  if (selector == command.end() || !selector->is_string() || selector->get<std::string>().empty())
    return reply(controlError("click: \"selector\" must be a CSS selector"));
  // Scrolling comes first because the rectangle is measured relative to the viewport. A box at
  // left 20, top 40, 100 wide and 30 high gives the point 70, 55. Dumping the selector as JSON
  // makes it a quoted script literal, so quotes and backslashes in it cannot end the string early.
  std::string script =
      "(function(s){var e=document.querySelector(s);if(!e)return null;e.scrollIntoView({block:'center'});"
      "var r=e.getBoundingClientRect();return {x:r.left+r.width/2,y:r.top+r.height/2};})(" +
      Value(selector->get<std::string>()).dump(-1, ' ', false, Value::error_handler_t::replace) + ")";
  WebEngineView* inner = (*webView)->innerWebView();
  // The callback holds its own copy of the selector, since the command may be gone by then. The
  // context is captured by reference and must outlive the evaluation.
  std::string wanted = selector->get<std::string>();
  // The view may go while the page answers; look it up again by tag afterwards.
  int tag = command["tag"].get<int>();
  inner->evaluateJavaScript(script, [&context, tag, wanted, reply](Expected<Value> point) {
    if (!point) return reply(controlError("click: " + point.error().message));
    // The script returns null when nothing matches, which is told apart here from a script that
    // failed.
    if (!point->is_object()) return reply(controlError("click: no element matches \"" + wanted + "\""));
    UIWindow* window = keyWindow(context);
    WebContentView* current = WebContentView::fromView(window ? window->viewWithTag(tag) : nullptr);
    if (!current || !current->innerWebView()) return reply(controlError("click: the view went away"));
    double x = (*point)["x"].get<double>();
    double y = (*point)["y"].get<double>();
    current->innerWebView()->clickAt(x, y);
    reply(Value{{"x", x}, {"y", y}});
  });
}

// Needs no tag: the shared prompts object holds the waiting request, and its result, value or
// error, becomes the reply unchanged.
void answerMediaCapture(const Value& command, ControlContext&, ControlReply reply) {
  auto allow = command.find("allow");
  if (allow == command.end() || !allow->is_boolean()) return reply(controlError("\"allow\" must be true or false"));
  reply(MediaCapturePrompts::shared().answer(allow->get<bool>()));
}

}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(webAlert, "alert",
                             "Answers the shown alert: {\"button\": index, \"text\": text for its field}", answerAlert);
ZOL_REGISTER_CONTROL_COMMAND(webTerminateWebProcess, "terminateWebProcess",
                             "Ends the web content process of the web view with {\"tag\": n}", terminateWebProcess);
ZOL_REGISTER_CONTROL_COMMAND(webClick, "click",
                             "Clicks the element {\"selector\": css} in the web view {\"tag\": n} as a person would",
                             click);
ZOL_REGISTER_CONTROL_COMMAND(webMediaCapturePermission, "mediaCapturePermission",
                             "Answers the waiting camera or microphone request of a page: {\"allow\": true or false}",
                             answerMediaCapture);

}  // namespace zol::web
