/*
 * Answers for a navigation stack by asking its top screen: describeDetails describes that screen's
 * navigation item, and the status bar animation and orientation queries pass to it, with fixed
 * defaults while the stack is empty. After a layout pass the top screen's header configuration is
 * told first, then the header height goes out through the screen. The end of a transition is
 * passed to stack_, which is null once detachStack has run, so its uses here test it.
 */
#include "screens/nav_stack_controller.h"

#include "screens/header_configuration.h"
#include "screens/page_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"

namespace zol {

NavStackController::NavStackController(PageStackView* stack) : stack_(stack) {}

Value NavStackController::describeTopItem(UIViewController& top) const {
  UINavigationItem& item = top.navigationItem();
  Value described = Value::object();
  described["title"] = item.title;
  described["largeTitle"] = item.largeTitleDisplayMode == UINavigationItemLargeTitleDisplayMode::Always;
  described["barHidden"] = isNavigationBarHidden();
  auto list = [](const std::vector<UIBarButtonItemPointer>& items) {
    Value values = Value::array();
    for (const auto& entry : items) {
      if (entry) values.push_back(entry->describe());
    }
    return values;
  };
  described["leftItems"] = list(item.leftBarButtonItems);
  described["rightItems"] = list(item.rightBarButtonItems);
  if (item.titleView) described["titleViewTag"] = item.titleView->tag();
  if (item.searchController) described["searchBar"] = item.searchController->searchBar().describeDetails();
  // A root screen has nothing to go back to, so at least two controllers are needed. The title
  // comes from the item below the top: with three controllers that is index 3 - 2 = 1.
  bool back = viewControllers().size() > 1 && !item.hidesBackButton;
  described["backButton"] = back;
  if (back) described["backButtonTitle"] = backButtonTitleFor(viewControllers()[viewControllers().size() - 2]->navigationItem());
  if (item.standardAppearance) described["appearance"] = item.standardAppearance->describe();
  return described;
}

Value NavStackController::describeDetails() const {
  Value details = UINavigationController::describeDetails();
  if (stack_) details["stackTag"] = stack_->tag();
  if (UIViewController* top = topViewController()) details["navigationItem"] = describeTopItem(*top);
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
  if (HeaderConfiguration* header = top->screen()->headerConfiguration()) header->navigationDidLayout(*this);
  // A screen hosting a nested stack reports through that stack.
  if (!top->childViewControllers().empty() &&
      dynamic_cast<NavStackController*>(top->childViewControllers().back().get())) {
    return;
  }
  // While a controller presented over the top is being dismissed, this pass sends no height; the
  // header configuration has already been told.
  if (UIViewController* presented = top->presentedViewController(); presented && presented->isBeingDismissed()) return;
  top->screen()->sendHeaderHeight(top->headerHeight());
}

void NavStackController::transitionDidEnd(bool /*completed*/) {
  if (stack_) stack_->navigationTransitionEnded();
}

}  // namespace zol
