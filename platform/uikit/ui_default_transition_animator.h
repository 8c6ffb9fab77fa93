#pragma once
// The system's own transition animations: navigation push and pop (slide with the
// leaving view moving a third), and modal presentation and dismissal (cover vertical,
// cross dissolve, flip). Main thread only.

#include "platform/uikit/ui_modal_presentation.h"
#include "platform/uikit/ui_view_controller_transitioning.h"

namespace zol {

class UIDefaultTransitionAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  enum class Kind { Push, Pop, Present, Dismiss };
  static constexpr double kNavigationDuration = 0.35;
  static constexpr double kModalDuration = 0.5;

  explicit UIDefaultTransitionAnimator(Kind kind, UIModalTransitionStyle style = UIModalTransitionStyle::CoverVertical)
      : kind_(kind), style_(style) {}

  double transitionDuration(const UIViewControllerTransitionContext& context) const override;
  void animateTransition(UIViewControllerTransitionContext& context) override;

 private:
  Kind kind_;
  UIModalTransitionStyle style_;
};

}  // namespace zol
