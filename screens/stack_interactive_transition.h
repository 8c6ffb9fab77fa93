#pragma once
// The transition object of an interactive pop (a swipe back, a prevented pop's
// cancellation, a script-driven pop): a percent-driven transition that also scrubs the
// property animator of the StackTransitionAnimator it is bound to. Main thread only.
//
// On finish or cancel the property animator is reversed for a cancel and continued
// with the spring timing over the share of its duration still to go (1 − fraction
// towards the end, fraction back to the start), then forgotten.

#include <memory>

#include "platform/uikit/ui_view_controller_transitioning.h"
#include "platform/uikit/ui_view_property_animator.h"

namespace zol {

class StackTransitionAnimator;

class StackInteractiveTransition : public UIViewControllerInteractiveTransitioning {
 public:
  void startInteractiveTransition(UIViewControllerTransitionContext& context) override;

  void bind(std::weak_ptr<StackTransitionAnimator> animator) { animator_ = std::move(animator); }
  void update(double percentComplete);
  void finish() { end(false); }
  void cancel() { end(true); }
  double percentComplete() const { return percent_.percentComplete(); }
  bool hasEnded() const { return ended_; }

 private:
  void end(bool cancelled);
  void continuePropertyAnimator();
  std::shared_ptr<UIViewPropertyAnimator> propertyAnimator() const;

  UIPercentDrivenInteractiveTransition percent_;
  std::weak_ptr<StackTransitionAnimator> animator_;
  bool ended_ = false;
  bool cancelled_ = false;
};

}  // namespace zol
