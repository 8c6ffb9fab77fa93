/*
 * Links a tab's view to its place in the controller tree. Lifecycle callbacks become tab events,
 * while repeated taps and orientation queries look at the child controllers first and then at the
 * tab's own settings. All of it goes through a raw tab pointer that turns null once the tab
 * detaches, so each use checks it and a controller that outlives its tab falls back to doing
 * nothing or to the base class.
 */
#include "screens/tab_page_controller.h"

#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_table_view.h"
#include "platform/uikit/ui_tab_bar_controller.h"
#include "screens/nav_stack_controller.h"
#include "screens/tab_page_view.h"

namespace zol {

TabPageController::TabPageController(TabPageView& tab, std::shared_ptr<UIView> view) : tab_(&tab) {
  setView(std::move(view));
}

Value TabPageController::describeDetails() const {
  Value details = Value::object();
  if (tab_) {
    details["tabTag"] = tab_->tag();
    details["screenKey"] = tab_->screenKey();
  }
  return details;
}

bool scrollToTop(UIView& view) {
  UIScrollView* scroll = firstScrollView(view);
  if (!scroll) return false;
  // With an adjusted top inset of 88 the resting offset is -88, not 0; scrolling to 0 would leave
  // content under the bar.
  double top = -scroll->adjustedContentInset().top;
  if (scroll->contentOffset().y == top) return false;
  scroll->setContentOffset(Point{0, top}, true);
  return true;
}

bool TabPageController::runRepeatedSelectionEffect() {
  if (!tab_) return false;
  // A stack directly inside the tab handles the repeated tap.
  NavStackController* stack = nullptr;
  for (const auto& child : childViewControllers()) {
    if ((stack = dynamic_cast<NavStackController*>(child.get()))) break;
  }
  if (stack) {
    // At the root, or with popToRoot off, there is nothing to pop, so control falls through to
    // scrolling the stack's top screen.
    if (stack->viewControllers().size() >= 2 && tab_->popToRoot()) {
      stack->popToRootViewController(true);
      return true;
    }
    UIViewController* top = stack->topViewController();
    return tab_->scrollToTop() && top && zol::scrollToTop(top->view());
  }
  return tab_->scrollToTop() && zol::scrollToTop(view());
}

UIInterfaceOrientationMask TabPageController::supportedInterfaceOrientations() const {
  // The last child wins over the tab's own orientation, but only if it decides window traits;
  // otherwise the tab's setting applies, then the UIKit default.
  if (!childViewControllers().empty()) {
    UIViewController* last = childViewControllers().back().get();
    if (last->decidesWindowTraits()) return last->supportedInterfaceOrientations();
  }
  if (tab_ && tab_->orientation()) return *tab_->orientation();
  return UIViewController::supportedInterfaceOrientations();
}

void TabPageController::didMoveToParentViewController(UIViewController* parent) {
  if (tab_ && dynamic_cast<UITabBarController*>(parent)) tab_->applyAppearanceAndIcons();
  // The tab brings its own header; the More list's bar would stack above it.
  if (auto* navigation = dynamic_cast<UINavigationController*>(parent)) navigation->setNavigationBarHidden(true, true);
}

void TabPageController::viewWillAppear(bool) {
  if (tab_) tab_->sendEvent("willAppear");
}
void TabPageController::viewDidAppear(bool) {
  if (tab_) tab_->sendEvent("didAppear");
}
void TabPageController::viewWillDisappear(bool) {
  if (tab_) tab_->sendEvent("willDisappear");
}
void TabPageController::viewDidDisappear(bool) {
  if (tab_) tab_->sendEvent("didDisappear");
}

}  // namespace zol
