/*
 * Turns clock time into an eased fraction and runs completions when the time is up. Nothing ticks
 * per frame: fraction() computes progress on demand from startedAt_ and runSeconds_, while
 * scheduleEnd() queues a single task on the main run loop that calls end(). A timeline from
 * start() is scheduled at once; one from paused() follows setFraction() until resume() or
 * resumeOver() schedules it, and after that it cannot be paused again.
 */
#include "platform/uikit/animation_timeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/uikit/ui_run_loop.h"

namespace zol {

namespace {
// Step response of a spring with damping ratio 4.56, its natural frequency chosen so
// that it is within 0.1 % of rest at t = 1, normalised to end exactly there.
double overdampedSpring(double t) {
  constexpr double zeta = 4.56;
  const double root = std::sqrt(zeta * zeta - 1);
  const double slow = zeta - root;  // the slow pole, in units of the natural frequency
  const double fast = zeta + root;
  // Solves exp(-slow * omega) = 0.001. Here slow is about 0.111 and omega about 62.2, so
  // response(1.0) is about 0.999 and the division below lifts the end to exactly 1.
  const double omega = std::log(1000.0) / slow;
  auto response = [&](double x) {
    double a = std::exp(-slow * omega * x);
    double b = std::exp(-fast * omega * x);
    return 1 - (fast * a - slow * b) / (fast - slow);
  };
  return std::clamp(response(t) / response(1.0), 0.0, 1.0);
}

// Maps 0 to 0 and 1 to 1 for each curve. At t = 0.25, EaseIn gives 0.0625, EaseOut 0.4375 and
// EaseInOut 0.15625.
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
    case AnimationCurve::Spring:
      return overdampedSpring(t);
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
  // scheduleEnd() calls shared_from_this(), so it can only run once a shared_ptr owns the
  // timeline, not from the constructor.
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
  // A zero-length run reports its target at once, even before the posted end has run.
  if (!main || runSeconds_ <= 0) return target;
  double elapsed = std::chrono::duration<double>(main->clock().now() - startedAt_).count();
  double t = std::clamp(elapsed / runSeconds_, 0.0, 1.0);
  if (startFraction_ == 0 && !reversed_) return ease(curve_, t);
  // Resumed forwards from 0.4 with a duration of 2 s, the run lasts 1.2 s; after 0.6 s a linear t
  // is 0.5 and the result is 0.4 + 0.6 * 0.5 = 0.7.
  return startFraction_ + (target - startFraction_) * ease(resumeCurve_, t);
}

void AnimationTimeline::setFraction(double fraction) {
  if (paused_ && !ended_) pausedFraction_ = std::clamp(fraction, 0.0, 1.0);
}

void AnimationTimeline::resume(bool reversed) {
  // A second call finds paused_ cleared and does nothing, so the end is scheduled only once.
  if (!paused_ || ended_) return;
  paused_ = false;
  reversed_ = reversed;
  startFraction_ = pausedFraction_;
  // Reversing from 0.4 leaves 0.4 of the duration to run, going forwards 0.6.
  double remaining = reversed ? startFraction_ : 1 - startFraction_;
  runSeconds_ = duration_ * remaining;
  scheduleEnd(runSeconds_);
}

void AnimationTimeline::resumeOver(bool reversed, double seconds, AnimationCurve curve) {
  if (!paused_ || ended_) return;
  paused_ = false;
  reversed_ = reversed;
  resumeCurve_ = curve;
  startFraction_ = pausedFraction_;
  runSeconds_ = std::max(0.0, seconds);
  scheduleEnd(runSeconds_);
}

void AnimationTimeline::addCompletion(Completion completion) {
  if (!completion) return;
  if (ended_) {
    bool finished = !reversed_;
    if (TaskRunner* main = UIRunLoop::main()) {
      // Posted rather than called here, so the caller finishes its own work before the completion
      // runs.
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
  // Moved out before the loop, so a completion that adds another does not alter the list being
  // walked; with ended_ already set, the new one takes the late path in addCompletion().
  auto completions = std::move(completions_);
  completions_.clear();
  for (auto& completion : completions) completion(!reversed_);
}

}  // namespace zol
