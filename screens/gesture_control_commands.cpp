// Device control for back gestures and sheets: swipeBack, swipeSheet and tapBackdrop.

#include "platform/device_control.h"
#include "platform/uikit/ui_application.h"
#include "screens/sheet_control.h"
#include "screens/swipe_back_gesture.h"

namespace zol {

namespace {
// Checks for a window before it parses, so a malformed command in an application without a window
// gets the window error. The reply is moved into performSwipeBack together with the dispatch that
// paces the drag, so nothing here may use it after that call. Each early return answers once and
// ends the handler.
void handleSwipeBack(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = context.application.delegate().window();
  if (!window) return reply(controlError("swipeBack: the application has no window"));
  auto request = parseSwipeBackRequest(command);
  if (!request) return reply(controlError(request.error().message));
  performSwipeBack(window, context.environment.dispatch, *request, std::move(reply));
}

// Here the outcome is the return value of swipeSheet, so the answer is given before the handler
// returns. The command is passed on whole; this handler checks none of its keys.
void handleSwipeSheet(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = context.application.delegate().window();
  if (!window) return reply(controlError("swipeSheet: the application has no window"));
  reply(swipeSheet(*window, command));
}

// Takes no parameters: whatever the command carries is ignored.
void handleTapBackdrop(const Value&, ControlContext& context, ControlReply reply) {
  auto window = context.application.delegate().window();
  if (!window) return reply(controlError("tapBackdrop: the application has no window"));
  reply(tapBackdrop(*window));
}
}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(screensSwipeBack, "swipeBack",
                             "{\"edge\": true, \"to\": 0.6, \"velocity\": 0, \"frames\": 20, \"cancel\": false}: drags "
                             "the top screen back and lets go",
                             handleSwipeBack);
ZOL_REGISTER_CONTROL_COMMAND(screensSwipeSheet, "swipeSheet",
                             "{\"detent\": n} drags the top sheet to a detent, {\"dismiss\": true} drags it down",
                             handleSwipeSheet);
ZOL_REGISTER_CONTROL_COMMAND(screensTapBackdrop, "tapBackdrop", "taps the dimmed area around the top sheet",
                             handleTapBackdrop);

}  // namespace zol
