#pragma once
// PageController: the view controller of one screen. Turns UIKit's appearance
// callbacks into the screen's events, samples transition progress once per display
// frame, and answers window-trait queries for the screen that owns each trait.
// Main thread only. The screen (PageView) owns the controller and detaches itself
// before it goes.

#include <memory>

#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol {

class PageView;

class PageController : public UIViewController {
 public:
  PageController(PageView& screen, std::shared_ptr<UIView> view);
  ~PageController() override;

  std::string className() const override { return "PageController"; }
  Value describeDetails() const override;

  PageView* screen() const { return screen_; }
  void detachScreen() { screen_ = nullptr; }

  // Set when the controller left its navigation controller or its presentation was
  // dismissed other than by its stack's own reconciliation.
  bool isRemovedFromParent() const { return removedFromParent_; }
  void setRemovedFromParent(bool removed) { removedFromParent_ = removed; }
  // The stack is about to take this controller away itself (script-driven).
  void markLeavingByDeclaration() { leavingByDeclaration_ = true; }
  int dismissCount() const { return dismissCount_; }
  bool isSwiping() const { return swiping_; }

  // Sent by activity-state containers to their screen on top.
  void finishTransitioning();
  void updateWindowTraits();
  // The screen's height of the navigation bar above it (0 without one).
  double headerHeight() const;
  // Presented on its own: no parent, a presenting controller.
  bool isNativeModal() const { return !parentViewController() && presentingViewController(); }
  // Replaces the screen's view by a snapshot of it (the view leaves for good).
  void replaceViewWithSnapshot();

  // Presenting from a screen outside a navigation controller (a modal) waits while its
  // stack's navigation controller has a transition under way.
  void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                             std::function<void()> completion = nullptr) override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void willMoveToParentViewController(UIViewController* parent) override;
  void didMoveToParentViewController(UIViewController* parent) override;
  void traitCollectionDidChange() override;

  UIStatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;
  UIStatusBarAnimation preferredStatusBarUpdateAnimation() const override;
  bool prefersHomeIndicatorAutoHidden() const override;
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
  UIViewController* childViewControllerForStatusBarStyle() const override;
  UIViewController* childViewControllerForStatusBarHidden() const override;
  UIViewController* childViewControllerForHomeIndicatorAutoHidden() const override;

 private:
  void computeDismissCount();
  void commitLayoutState(bool nativeModal);
  void startProgressSampling();
  void stopProgressSampling();
  void sampleProgress();

  PageView* screen_;
  bool swiping_ = false;
  bool shouldNotify_ = true;
  bool goingForward_ = false;
  bool closing_ = false;
  bool removedFromParent_ = false;
  bool leavingByDeclaration_ = false;
  int dismissCount_ = 1;
  double lastProgress_ = 0;
  std::shared_ptr<UIView> probe_;
  std::shared_ptr<CADisplayLink> displayLink_;
  std::weak_ptr<UIView> rememberedResponder_;
};

}  // namespace zol
