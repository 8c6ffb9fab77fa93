// Device control for screens: tap, tapBack, rotate and colorScheme.

#include <string>

#include "platform/device_control.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_window.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"
#include "screens/screens_control.h"

namespace zol {

namespace {
// The command name only prefixes the error text. Callers must test the result before dereferencing
// it, and the pointer does not own the window.
Expected<UIWindow*> windowOf(ControlContext& context, std::string_view command) {
  auto window = context.application.delegate().window();
  if (!window) return controlError(std::string(command) + ": the application has no window");
  return window.get();
}

void handleTap(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "tap");
  if (!window) return reply(unexpected(window.error()));
  auto tag = command.find("tag");
  // The type is checked before get<int>, so a tag sent as the text "12" is answered with an error,
  // not converted.
  if (tag == command.end() || !tag->is_number_integer()) return reply(controlError("tap: \"tag\" must be a view tag"));
  reply(tapView(**window, tag->get<int>()));
}

void handleTapBack(const Value&, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "tapBack");
  if (!window) return reply(unexpected(window.error()));
  reply(tapBack(**window));
}

void handleRotate(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "rotate");
  if (!window) return reply(unexpected(window.error()));
  auto name = command.find("orientation");
  // A missing or non-text orientation becomes Unknown, so the single check below answers these
  // cases with the same error.
  UIInterfaceOrientation orientation =
      name != command.end() && name->is_string() ? orientationFromName(name->get<std::string>())
                                                 : UIInterfaceOrientation::Unknown;
  if (orientation == UIInterfaceOrientation::Unknown) {
    return reply(controlError(
        "rotate: \"orientation\" must be \"portrait\", \"portraitUpsideDown\", \"landscapeLeft\" or \"landscapeRight\""));
  }
  (*window)->setDeviceOrientation(orientation);
  // Reads the interface orientation back after the change rather than echoing the request, because
  // the interface need not follow the device.
  reply(Value{{"interfaceOrientation", std::string(orientationName((*window)->interfaceOrientation()))}});
}

void handleColorScheme(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = windowOf(context, "colorScheme");
  if (!window) return reply(unexpected(window.error()));
  auto scheme = command.find("scheme");
  // A missing or non-text scheme becomes "", which the next check refuses along with any other
  // text.
  std::string text = scheme != command.end() && scheme->is_string() ? scheme->get<std::string>() : "";
  if (text != "light" && text != "dark") return reply(controlError("colorScheme: \"scheme\" must be \"light\" or \"dark\""));
  (*window)->setUserInterfaceStyle(text == "dark" ? UIUserInterfaceStyle::Dark : UIUserInterfaceStyle::Light);
  reply(Value{{"scheme", text}});
}
}  // namespace

// The deepest navigation stack shown under `controller` (following the last child).
NavStackController* visibleStack(UIViewController* controller) {
  // Overwritten at each stack met on the way down, so the innermost wins: with a stack whose top
  // screen contains another stack, the inner one is returned. Stays null when the path has none.
  NavStackController* found = nullptr;
  while (controller) {
    if (auto* stack = dynamic_cast<NavStackController*>(controller)) found = stack;
    if (auto* navigation = dynamic_cast<UINavigationController*>(controller)) {
      // Navigation controllers are followed through their top controller, others through their
      // last child. An empty one gives null, which ends the loop.
      controller = navigation->topViewController();
    } else {
      controller = controller->childViewControllers().empty() ? nullptr : controller->childViewControllers().back().get();
    }
  }
  return found;
}

Expected<Value> tapView(UIWindow& window, int tag) {
  UIView* view = window.viewWithTag(tag);
  if (!view) return controlError("tap: no view with tag " + std::to_string(tag));
  // Climbs from the tagged view until one accepts the activation, so tapping a label inside a
  // button presses the button. The answer carries the requested tag, even when an ancestor acted.
  for (UIView* candidate = view; candidate; candidate = candidate->superview()) {
    if (candidate->accessibilityActivate()) return Value{{"tapped", tag}};
  }
  return controlError("tap: view " + std::to_string(tag) + " has no action");
}

Expected<Value> tapBack(UIWindow& window) {
  UIViewController* top = window.topPresentedViewController();
  if (!top) return controlError("tapBack: the window has no view controller");
  NavStackController* navigation = visibleStack(top);
  // A stack with a single screen has nothing to pop, so control goes on to the modal check: a
  // modal holding a one-screen stack is dismissed, while one holding two screens goes back first.
  if (navigation && navigation->viewControllers().size() > 1) {
    PageStackView* stack = navigation->stack();
    if (stack && stack->goBack()) return Value{{"action", "back"}};
    // The bar's own button is pressed only when the controller has no stack view; with one, goBack
    // alone decides. If going back fails, the command ends in an error and does not try to dismiss
    // the modal.
    if (!stack && navigation->navigationBar().backButton().accessibilityActivate()) return Value{{"action", "back"}};
    return controlError("tapBack: the back button is not available");
  }
  // The root controller was not presented by anything, so there is nothing to swipe down when it
  // is on top.
  if (top != window.rootViewController() && top->presentingViewController()) {
    // A refused dismissal is still a successful reply, not an error, so the sender must read
    // "action" to tell the two outcomes apart.
    bool dismissing = top->presentationController()->dismissByUser();
    return Value{{"action", dismissing ? "dismiss" : "dismissRefused"}};
  }
  return controlError("tapBack: there is nothing to go back from");
}

ZOL_REGISTER_CONTROL_COMMAND(screensTap, "tap", "{\"tag\": n}: activates the view's control or button", handleTap);
ZOL_REGISTER_CONTROL_COMMAND(screensTapBack, "tapBack",
                             "taps the back button of the top stack, or swipes the top modal down", handleTapBack);
ZOL_REGISTER_CONTROL_COMMAND(screensRotate, "rotate",
                             "{\"orientation\": \"portrait\"|\"portraitUpsideDown\"|\"landscapeLeft\"|\"landscapeRight\"}",
                             handleRotate);
ZOL_REGISTER_CONTROL_COMMAND(screensColorScheme, "colorScheme", "{\"scheme\": \"light\"|\"dark\"}", handleColorScheme);

}  // namespace zol
