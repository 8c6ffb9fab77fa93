/*
 * Runs a control's actions when it is activated, once the control and its ancestors are found able
 * to take the tap.
 */
#include "platform/uikit/ui_control.h"

namespace zol {

void UIControl::sendActions() {
  // Keeps the control alive if an action drops the last other reference to it.
  auto self = shared_from_this();
  auto actions = actions_;  // an action may add more
  for (auto& action : actions) action(*this);
}

bool UIControl::accessibilityActivate() {
  // One hidden or non-interactive ancestor is enough to refuse the tap.
  for (const UIView* view = this; view; view = view->superview()) {
    if (view->isHidden() || !view->userInteractionEnabled()) return false;
  }
  if (!enabled_) return false;
  sendActions();
  return true;
}

Value UIButton::describeDetails() const {
  Value details = Value::object();
  details["title"] = title_;
  if (isHidden()) details["hidden"] = true;
  return details;
}

}  // namespace zol
