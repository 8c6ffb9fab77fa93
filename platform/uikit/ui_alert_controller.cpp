/*
 * Keeps an alert's actions and text fields as plain lists, describes them as a Value, and lets the
 * alert be answered once. A tap first marks the alert as answered and then hands the action's
 * handler to the dismissal as its completion.
 */
#include "platform/uikit/ui_alert_controller.h"

namespace zol {

UIAlertController::UIAlertController(std::string title, std::string message, UIAlertControllerStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {}

Value UIAlertController::describeDetails() const {
  Value details = Value::object();
  details["title"] = title_;
  details["message"] = message_;
  Value buttons = Value::array();
  for (const auto& action : actions_) {
    const char* style = action.style == UIAlertActionStyle::Cancel        ? "cancel"
                        : action.style == UIAlertActionStyle::Destructive ? "destructive"
                                                                          : "default";
    buttons.push_back(Value{{"title", action.title}, {"style", style}});
  }
  details["actions"] = std::move(buttons);
  details["textFields"] = textFields_;
  details["preferredAction"] = preferredAction_;
  return details;
}

void UIAlertController::addAction(UIAlertAction action) { actions_.push_back(std::move(action)); }

void UIAlertController::addTextField(std::string initialText) { textFields_.push_back(std::move(initialText)); }

void UIAlertController::setTextFieldText(std::size_t index, std::string text) {
  if (index < textFields_.size()) textFields_[index] = std::move(text);
}

bool UIAlertController::tapAction(std::size_t index) {
  if (answered_ || index >= actions_.size()) return false;
  // Set before the dismissal or the handler runs, so a second tap made from inside either is
  // refused.
  answered_ = true;
  // The handler is moved out and the slot cleared, so an answered alert no longer holds on to
  // whatever the handler captured.
  auto handler = std::move(actions_[index].handler);
  actions_[index].handler = nullptr;
  // Keep this alive while its presenter lets go of it.
  auto self = shared_from_this();
  auto run = [handler = std::move(handler)] {
    if (handler) handler();
  };
  // An alert that nobody presents has nothing to dismiss, so its handler runs at once.
  if (presentingViewController())
    dismissViewController(true, run);
  else
    run();
  return true;
}

UIViewController* topmostPresentedController(UIViewController* root) {
  // A null root gives null, and a root that presents nothing is its own top.
  UIViewController* top = root;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

}  // namespace zol
