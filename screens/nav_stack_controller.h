#pragma once
// NavStackController: the navigation controller of a PageStackView. Forwards window
// trait queries to its top screen, reports the header height after each layout pass
// and tells its stack when a transition ended. Main thread only; the stack detaches
// itself before it goes.

#include "platform/uikit/ui_navigation_controller.h"
#include "screens/screen_container_controller.h"

namespace zol {

class PageStackView;

class NavStackController : public UINavigationController, public ScreenContainerController {
 public:
  explicit NavStackController(PageStackView* stack);

  std::string className() const override { return "NavStackController"; }
  Value describeDetails() const override;
  PageStackView* stack() const { return stack_; }
  void detachStack() { stack_ = nullptr; }

  UIViewController* currentScreenController() const override { return topViewController(); }
  bool decidesWindowTraits() const override { return true; }
  bool screensShareLayoutState() const override { return true; }
  UIViewController* childViewControllerForStatusBarStyle() const override { return topViewController(); }
  UIViewController* childViewControllerForStatusBarHidden() const override { return topViewController(); }
  UIViewController* childViewControllerForHomeIndicatorAutoHidden() const override { return topViewController(); }
  UIStatusBarAnimation preferredStatusBarUpdateAnimation() const override;
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
  void viewDidLayoutSubviews() override;

 protected:
  void transitionDidEnd(bool completed) override;

 private:
  // The top item as "describe" shows it: title, large title, items, back button.
  Value describeTopItem(UIViewController& top) const;

  PageStackView* stack_;
};

}  // namespace zol
