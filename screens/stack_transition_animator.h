#pragma once
// StackTransitionAnimator: the custom push and pop animations a screen chooses with
// "stackAnimation" (simple push, slides, fades, none). One per transition; main
// thread only.

#include "platform/uikit/ui_navigation_controller.h"
#include "screens/screen_properties.h"

namespace zol {

class PageView;

class StackTransitionAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  static constexpr double kDefaultDuration = 0.5;

  // `screen` is the arriving screen of a push or the leaving screen of a pop (null:
  // simple push with the default duration).
  StackTransitionAnimator(UINavigationControllerOperation operation, const PageView* screen);

  double transitionDuration(const UIViewControllerTransitionContext& context) const override;
  void animateTransition(UIViewControllerTransitionContext& context) override;

  // The duration rule: "none" plays instantly, a non-negative "transitionDuration" is
  // in milliseconds, anything else is the default.
  static double durationFor(StackAnimation animation, int transitionDurationMs);

 private:
  UINavigationControllerOperation operation_;
  StackAnimation animation_ = StackAnimation::SimplePush;
  double duration_ = kDefaultDuration;
};

}  // namespace zol
