/*
 * Runs a block of animations on a timeline that is created only when the animator starts, is
 * paused or is scrubbed. Each of these paths goes through record(), which also ties the timeline's
 * end to finish() and so to the completions. Once a timeline exists, later start and pause calls
 * do nothing.
 */
#include "platform/uikit/ui_view_property_animator.h"

#include <algorithm>
#include <chrono>

#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_view.h"

namespace zol {

// A negative duration becomes 0. Creation goes through a shared pointer because record() and
// finish() need one to the animator itself.
std::shared_ptr<UIViewPropertyAnimator> UIViewPropertyAnimator::create(double durationSeconds, AnimationCurve curve,
                                                                       std::function<void()> animations) {
  return std::shared_ptr<UIViewPropertyAnimator>(
      new UIViewPropertyAnimator(std::max(0.0, durationSeconds), curve, std::move(animations)));
}

void UIViewPropertyAnimator::addCompletion(Completion completion) {
  if (completion) completions_.push_back(std::move(completion));
}

void UIViewPropertyAnimator::record(std::shared_ptr<AnimationTimeline> timeline) {
  timeline_ = std::move(timeline);
  if (animations_) UIView::animateOnTimeline(timeline_, animations_);
  animations_ = nullptr;
  // The animator owns the timeline, so a strong capture here would form a cycle. If the animator
  // is released first, its completions do not run.
  timeline_->addCompletion([weak = weak_from_this()](bool finished) {
    if (auto self = weak.lock()) self->finish(finished);
  });
}

void UIViewPropertyAnimator::startAnimation(double delaySeconds) {
  if (timeline_ || startPending_ || ended_) return;
  TaskRunner* main = UIRunLoop::main();
  if (delaySeconds <= 0 || !main) {
    record(AnimationTimeline::start(duration_, curve_));
    return;
  }
  startPending_ = true;
  // The pending start keeps the animator, as a scheduled Core Animation start would.
  main->postDelayed(
      [self = shared_from_this()] {
        self->startPending_ = false;
        // During the delay a pause or a scrub may have created a timeline, which must not be
        // replaced.
        if (!self->timeline_ && !self->ended_) self->record(AnimationTimeline::start(self->duration_, self->curve_));
      },
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(delaySeconds)));
}

void UIViewPropertyAnimator::pauseAnimation() {
  if (ended_ || timeline_) return;
  record(AnimationTimeline::paused(duration_));
}

double UIViewPropertyAnimator::fractionComplete() const {
  if (!timeline_) return ended_ ? 1 : 0;
  return timeline_->fraction();
}

void UIViewPropertyAnimator::setFractionComplete(double fraction) {
  if (ended_) return;
  if (!timeline_) record(AnimationTimeline::paused(duration_));
  // Values outside the range are clamped: 1.4 becomes 1.
  timeline_->setFraction(std::clamp(fraction, 0.0, 1.0));
}

void UIViewPropertyAnimator::continueAnimation(AnimationCurve curve, double durationFactor) {
  if (ended_) return;
  if (!timeline_) record(AnimationTimeline::paused(duration_));
  // A duration of 0.4 s with a factor of 0.5 resumes over 0.2 s; a negative factor counts as 0.
  timeline_->resumeOver(reversed_, duration_ * std::max(0.0, durationFactor), curve);
}

void UIViewPropertyAnimator::finish(bool atEnd) {
  if (ended_) return;
  ended_ = true;
  // A completion may release the last outside reference to the animator, so it is held until the
  // loop ends.
  auto self = shared_from_this();
  auto completions = std::move(completions_);
  completions_.clear();
  for (auto& completion : completions) completion(atEnd);
}

}  // namespace zol
