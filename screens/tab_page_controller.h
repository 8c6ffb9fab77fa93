#pragma once
// TabPageController: the view controller of one tab (a TabPageView's view). Sends
// the tab's appearance events and performs the effect of a tap on the selected tab.
// Main thread only; the tab detaches itself before it goes.

#include "platform/uikit/ui_view_controller.h"

namespace zol {

class TabPageView;

class TabPageController : public UIViewController {
 public:
  TabPageController(TabPageView& tab, std::shared_ptr<UIView> view);
  std::string className() const override { return "TabPageController"; }
  Value describeDetails() const override;

  TabPageView* tab() const { return tab_; }
  void detachTab() { tab_ = nullptr; }

  // Pops a nested stack to its root, else scrolls to top, as the tab's special
  // effects allow; true when anything happened.
  bool runRepeatedSelectionEffect();
  // The tab's orientation, or its last child's when that decides a particular one.
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
  bool decidesWindowTraits() const override { return true; }

  // Joining the tab bar controller applies the tab's appearance and icons at once.
  void didMoveToParentViewController(UIViewController* parent) override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  TabPageView* tab_;
};

// Scrolls the first scroll view of `view` to (0, -adjusted top inset), animated; true
// when it was elsewhere.
bool scrollToTop(UIView& view);

}  // namespace zol
