#pragma once
// The time base of a group of animations (a CAAnimation's timing, or the paused layer
// time of an interactive transition). Main thread only.
// A timeline either runs on the platform clock from a start fraction towards 1 (or
// back to 0), or is paused at a fraction that its owner sets (interactive). Each
// completion runs exactly once, on the main queue, when the timeline ends, whether or
// not anything still holds the timeline or the views it animates.

#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch.h"

namespace zol {

// Spring: an overdamped spring (UISpringTimingParameters with a damping ratio above 1)
// scaled to settle at the end of the duration.
enum class AnimationCurve { Linear, EaseInOut, EaseIn, EaseOut, Spring };

class AnimationTimeline : public std::enable_shared_from_this<AnimationTimeline> {
 public:
  // `finished` is false when the timeline ran back to its start (a cancelled transition).
  using Completion = std::function<void(bool finished)>;

  // Starts now on UIRunLoop::main(); without a main queue it ends on creation.
  static std::shared_ptr<AnimationTimeline> start(double durationSeconds, AnimationCurve curve);
  // Paused at fraction 0 until setFraction/resume.
  static std::shared_ptr<AnimationTimeline> paused(double durationSeconds);

  double duration() const { return duration_; }
  // Eased progress in [0, 1] at the clock's current time.
  double fraction() const;
  bool isRunning() const { return !ended_; }
  bool isPaused() const { return paused_; }
  bool isReversed() const { return reversed_; }

  // Paused timelines only.
  void setFraction(double fraction);
  // Continues linearly from the current fraction to 1 (or back to 0 when reversed)
  // over the remaining share of the duration.
  void resume(bool reversed);
  // The same over `seconds` with `curve` (a property animator continued with new timing).
  void resumeOver(bool reversed, double seconds, AnimationCurve curve);
  void addCompletion(Completion completion);

 private:
  AnimationTimeline(double duration, AnimationCurve curve) : duration_(duration), curve_(curve) {}
  void scheduleEnd(double seconds);
  void end();

  double duration_;
  AnimationCurve curve_;
  AnimationCurve resumeCurve_ = AnimationCurve::Linear;
  bool paused_ = false;
  bool reversed_ = false;
  bool ended_ = false;
  double startFraction_ = 0;
  double pausedFraction_ = 0;
  double runSeconds_ = 0;
  TimePoint startedAt_{};
  std::vector<Completion> completions_;
};

}  // namespace zol
