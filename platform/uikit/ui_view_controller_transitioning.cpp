/*
 * Carries one view-controller transition from its start to its completion, either on a running
 * timeline, on a paused one driven by a fraction, or at once when there is no animation. The
 * context records the alongside animations and the animator's own on one shared timeline, so they
 * move together. Completing runs the owner's handler first, then the alongside completions, then
 * tells the animator. The percent-driven part holds the context weakly and forwards fractions and
 * the ending to it.
 */
#include "platform/uikit/ui_view_controller_transitioning.h"

#include "platform/uikit/ui_view_controller.h"

namespace zol {

// Replays what was asked before the start. With an update to 0.3 and a finish already received,
// the timeline is set to 0.3 and then resumed towards its end, so a gesture that was over early
// still ends the transition.
void UIPercentDrivenInteractiveTransition::startInteractiveTransition(UIViewControllerTransitionContext& context) {
  context_ = context.weak_from_this();
  context.updateInteractive(percent_);
  switch (pendingEnding_) {
    case Ending::Finish:
      context.finishInteractive();
      break;
    case Ending::Cancel:
      context.cancelInteractive();
      break;
    case Ending::None:
      break;
  }
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
  percent_ = percentComplete;
  if (auto context = context_.lock()) context->updateInteractive(percentComplete);
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() {
  if (auto context = context_.lock()) {
    context->finishInteractive();
  } else {
    // With no context to act on, the ending is kept for startInteractiveTransition to apply.
    pendingEnding_ = Ending::Finish;
  }
}

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
  if (auto context = context_.lock()) {
    context->cancelInteractive();
  } else {
    pendingEnding_ = Ending::Cancel;
  }
}

UIViewControllerTransitionContext::UIViewControllerTransitionContext(std::shared_ptr<UIViewController> from,
                                                                     std::shared_ptr<UIViewController> to,
                                                                     std::shared_ptr<UIView> container,
                                                                     bool animated)
    : from_(std::move(from)), to_(std::move(to)), container_(std::move(container)), animated_(animated) {}

UIViewController* UIViewControllerTransitionContext::viewControllerForKey(TransitionKey key) const {
  return key == TransitionKey::From ? from_.get() : to_.get();
}

// Asking for a view loads it if the controller has not done so yet. Null when the transition has
// no controller on that side.
UIView* UIViewControllerTransitionContext::viewForKey(TransitionKey key) const {
  UIViewController* controller = viewControllerForKey(key);
  return controller ? &controller->view() : nullptr;
}

bool UIViewControllerTransitionContext::animateAlongsideTransition(Handler animation, Handler completion) {
  if (completed_) return false;
  // A late caller has missed the recording in start(), so its animation runs now, on the timeline
  // if there is one. It is then cleared, and only the completion is queued.
  if (started_ && animation) {
    if (timeline_) {
      UIView::animateOnTimeline(timeline_, [&] { animation(*this); });
    } else {
      animation(*this);
    }
    animation = nullptr;
  }
  alongside_.emplace_back(std::move(animation), std::move(completion));
  return true;
}

void UIViewControllerTransitionContext::start(std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                              std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction) {
  if (started_) return;
  started_ = true;
  // Keeps the context alive, since a completion may drop the owner's last reference to it.
  auto self = shared_from_this();
  if (!animated_ || !animator) {
    animated_ = false;
    interactive_ = false;
    for (auto& [animation, completion] : alongside_) {
      if (animation) UIView::performWithoutAnimation([&] { animation(*this); });
    }
    // A view already in the container keeps its place and frame.
    if (UIView* arriving = viewForKey(TransitionKey::To); arriving && arriving->superview() != container_.get()) {
      arriving->setFrame(finalFrame());
      container_->addSubview(arriving->shared_from_this());
    }
    completeTransition(true);
    return;
  }
  animator_ = std::move(animator);
  interactive_ = interaction != nullptr;
  double duration = animator_->transitionDuration(*this);
  // An interactive transition begins paused, because updateInteractive, finishInteractive and
  // cancelInteractive act only on a paused timeline.
  timeline_ = interactive_ ? AnimationTimeline::paused(duration) : AnimationTimeline::start(duration, AnimationCurve::EaseInOut);
  UIView::animateOnTimeline(timeline_, [&] {
    for (auto& [animation, completion] : alongside_) {
      if (animation) animation(*this);
    }
    animator_->animateTransition(*this);
  });
  // Must come after the recording: a replayed finish or cancel resumes the timeline right here.
  if (interaction) interaction->startInteractiveTransition(*this);
}

void UIViewControllerTransitionContext::completeTransition(bool didComplete) {
  if (completed_) return;
  // Set before any callback, so a nested call returns at once and no alongside handler can be
  // added any more.
  completed_ = true;
  auto self = shared_from_this();
  if (onComplete_) {
    auto handler = std::move(onComplete_);
    onComplete_ = nullptr;
    handler(didComplete);
  }
  // Does nothing if the owner's handler already ran them.
  runAlongsideCompletions();
  if (animator_) animator_->animationEnded(didComplete);
}

void UIViewControllerTransitionContext::runAlongsideCompletions() {
  if (completionsRan_) return;
  completionsRan_ = true;
  // The entries are moved out so the loop does not depend on a member that callbacks can reach.
  auto entries = std::move(alongside_);
  alongside_.clear();
  for (auto& [animation, completion] : entries) {
    if (completion) completion(*this);
  }
}

void UIViewControllerTransitionContext::updateInteractive(double fraction) {
  if (timeline_ && timeline_->isPaused()) timeline_->setFraction(fraction);
}

void UIViewControllerTransitionContext::finishInteractive() {
  if (timeline_ && timeline_->isPaused()) timeline_->resume(false);
}

void UIViewControllerTransitionContext::cancelInteractive() {
  if (!timeline_ || !timeline_->isPaused()) return;
  // Set before the timeline runs backwards, so callbacks on the way back see the transition as
  // cancelled.
  cancelled_ = true;
  timeline_->resume(true);
}

}  // namespace zol
