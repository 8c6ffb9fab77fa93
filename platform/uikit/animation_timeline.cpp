#include "platform/uikit/animation_timeline.h"

#include <algorithm>
#include <chrono>

#include "platform/uikit/ui_run_loop.h"

namespace zol {

namespace {
double ease(AnimationCurve curve, double t) {
  switch (curve) {
    case AnimationCurve::Linear:
      return t;
    case AnimationCurve::EaseIn:
      return t * t;
    case AnimationCurve::EaseOut:
      return 1 - (1 - t) * (1 - t);
    case AnimationCurve::EaseInOut:
      return t * t * (3 - 2 * t);
  }
  return t;
}

Duration toDuration(double seconds) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}
}  // namespace

std::shared_ptr<AnimationTimeline> AnimationTimeline::start(double durationSeconds, AnimationCurve curve) {
  auto timeline = std::shared_ptr<AnimationTimeline>(new AnimationTimeline(std::max(0.0, durationSeconds), curve));
  timeline->runSeconds_ = timeline->duration_;
  timeline->scheduleEnd(timeline->duration_);
  return timeline;
}

std::shared_ptr<AnimationTimeline> AnimationTimeline::paused(double durationSeconds) {
  auto timeline =
      std::shared_ptr<AnimationTimeline>(new AnimationTimeline(std::max(0.0, durationSeconds), AnimationCurve::Linear));
  timeline->paused_ = true;
  return timeline;
}

double AnimationTimeline::fraction() const {
  if (paused_) return pausedFraction_;
  double target = reversed_ ? 0.0 : 1.0;
  if (ended_) return target;
  TaskRunner* main = UIRunLoop::main();
  if (!main || runSeconds_ <= 0) return target;
  double elapsed = std::chrono::duration<double>(main->clock().now() - startedAt_).count();
  double t = std::clamp(elapsed / runSeconds_, 0.0, 1.0);
  if (startFraction_ == 0 && !reversed_) return ease(curve_, t);
  return startFraction_ + (target - startFraction_) * t;
}

void AnimationTimeline::setFraction(double fraction) {
  if (paused_ && !ended_) pausedFraction_ = std::clamp(fraction, 0.0, 1.0);
}

void AnimationTimeline::resume(bool reversed) {
  if (!paused_ || ended_) return;
  paused_ = false;
  reversed_ = reversed;
  startFraction_ = pausedFraction_;
  double remaining = reversed ? startFraction_ : 1 - startFraction_;
  runSeconds_ = duration_ * remaining;
  scheduleEnd(runSeconds_);
}

void AnimationTimeline::addCompletion(Completion completion) {
  if (!completion) return;
  if (ended_) {
    bool finished = !reversed_;
    if (TaskRunner* main = UIRunLoop::main()) {
      main->post([completion = std::move(completion), finished] { completion(finished); });
    } else {
      completion(finished);
    }
    return;
  }
  completions_.push_back(std::move(completion));
}

void AnimationTimeline::scheduleEnd(double seconds) {
  TaskRunner* main = UIRunLoop::main();
  if (!main) {
    ended_ = true;
    return;
  }
  startedAt_ = main->clock().now();
  // The pending end keeps the timeline: its completions run even when every view it
  // animated went meanwhile, as Core Animation's do.
  auto fire = [self = shared_from_this()] { self->end(); };
  if (seconds <= 0) {
    main->post(fire);
  } else {
    main->postDelayed(fire, toDuration(seconds));
  }
}

void AnimationTimeline::end() {
  if (ended_ || paused_) return;
  ended_ = true;
  auto self = shared_from_this();
  auto completions = std::move(completions_);
  completions_.clear();
  for (auto& completion : completions) completion(!reversed_);
}

}  // namespace zol
