#include "screens/stack_interactive_transition.h"

#include "screens/stack_transition_animator.h"

namespace zol {

std::shared_ptr<UIViewPropertyAnimator> StackInteractiveTransition::propertyAnimator() const {
  auto animator = animator_.lock();
  return animator ? animator->propertyAnimator() : nullptr;
}

void StackInteractiveTransition::startInteractiveTransition(UIViewControllerTransitionContext& context) {
  // Progress given before UIKit started the transition is applied now.
  if (auto property = propertyAnimator()) property->setFractionComplete(percent_.percentComplete());
  percent_.startInteractiveTransition(context);
  if (ended_) continuePropertyAnimator();
}

void StackInteractiveTransition::update(double percentComplete) {
  if (ended_) return;
  percent_.updateInteractiveTransition(percentComplete);
  if (auto property = propertyAnimator()) property->setFractionComplete(percentComplete);
}

void StackInteractiveTransition::end(bool cancelled) {
  if (ended_) return;
  ended_ = true;
  if (cancelled) {
    percent_.cancelInteractiveTransition();
  } else {
    percent_.finishInteractiveTransition();
  }
  cancelled_ = cancelled;
  continuePropertyAnimator();
}

void StackInteractiveTransition::continuePropertyAnimator() {
  auto property = propertyAnimator();
  // Before UIKit started the transition there is nothing to continue yet.
  if (!property || property->hasEnded()) return;
  property->pauseAnimation();
  property->setReversed(cancelled_);
  // Over the share of the way still to go: back to the start takes what was done.
  double fraction = property->fractionComplete();
  property->continueAnimation(AnimationCurve::Spring, cancelled_ ? fraction : 1 - fraction);
  animator_.reset();
}

}  // namespace zol
