#include "screens/nav_stack_controller.h"

#include "screens/page_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"

namespace zol {

NavStackController::NavStackController(PageStackView* stack) : stack_(stack) {}

Value NavStackController::describeDetails() const {
  Value details = UINavigationController::describeDetails();
  if (stack_) details["stackTag"] = stack_->tag();
  return details;
}

UIStatusBarAnimation NavStackController::preferredStatusBarUpdateAnimation() const {
  UIViewController* top = topViewController();
  return top ? top->preferredStatusBarUpdateAnimation() : UIStatusBarAnimation::Fade;
}

UIInterfaceOrientationMask NavStackController::supportedInterfaceOrientations() const {
  UIViewController* top = topViewController();
  return top ? top->supportedInterfaceOrientations() : kUIInterfaceOrientationMaskAllButUpsideDown;
}

void NavStackController::viewDidLayoutSubviews() {
  auto* top = dynamic_cast<PageController*>(topViewController());
  if (!top || !top->screen()) return;
  // A screen hosting a nested stack reports through that stack.
  if (!top->childViewControllers().empty() &&
      dynamic_cast<NavStackController*>(top->childViewControllers().back().get())) {
    return;
  }
  if (UIViewController* presented = top->presentedViewController(); presented && presented->isBeingDismissed()) return;
  top->screen()->sendHeaderHeight(top->headerHeight());
}

void NavStackController::transitionDidEnd(bool /*completed*/) {
  if (stack_) stack_->navigationTransitionEnded();
}

}  // namespace zol
