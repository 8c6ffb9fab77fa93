#pragma once
// UIViewPropertyAnimator of the headless UIKit model: animations that can run on
// their own or be scrubbed (fractionComplete), reversed and continued by an owner
// such as an interactive transition. Main thread only.
//
// The animations are recorded when the animator first starts or is first paused or
// scrubbed. Completions run exactly once, on the main queue, when the animator ends;
// `atEnd` is false when it ran back to its start (reversed).

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/animation_timeline.h"

namespace zol {

class UIViewPropertyAnimator : public std::enable_shared_from_this<UIViewPropertyAnimator> {
 public:
  using Completion = std::function<void(bool atEnd)>;

  static std::shared_ptr<UIViewPropertyAnimator> create(double durationSeconds, AnimationCurve curve,
                                                        std::function<void()> animations);

  double duration() const { return duration_; }
  AnimationCurve curve() const { return curve_; }
  void addCompletion(Completion completion);

  // Runs from the start with the curve, after `delaySeconds` on the platform clock.
  void startAnimation(double delaySeconds = 0);
  // Holds an animator that has not started at fraction 0, ready to be scrubbed. An
  // animator already running keeps running (the model has no mid-flight pause).
  void pauseAnimation();
  double fractionComplete() const;
  // Paused (or not yet started) animators only: the views jump to that fraction.
  void setFractionComplete(double fraction);
  bool isReversed() const { return reversed_; }
  // While paused: the next continueAnimation runs back towards the start.
  void setReversed(bool reversed) { reversed_ = reversed; }
  // Resumes a paused animator towards its end (or start when reversed) over
  // `durationFactor` × duration with `curve`.
  void continueAnimation(AnimationCurve curve, double durationFactor);
  bool isRunning() const { return timeline_ && timeline_->isRunning() && !timeline_->isPaused(); }
  bool hasEnded() const { return ended_; }

 private:
  UIViewPropertyAnimator(double duration, AnimationCurve curve, std::function<void()> animations)
      : duration_(duration), curve_(curve), animations_(std::move(animations)) {}
  // Records the animations on `timeline` and attaches the completion bookkeeping.
  void record(std::shared_ptr<AnimationTimeline> timeline);
  void finish(bool atEnd);

  double duration_;
  AnimationCurve curve_;
  std::function<void()> animations_;
  std::shared_ptr<AnimationTimeline> timeline_;
  std::vector<Completion> completions_;
  bool reversed_ = false;
  bool ended_ = false;
  bool startPending_ = false;
};

}  // namespace zol
