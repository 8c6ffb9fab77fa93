#pragma once
// View-controller transitions: the context handed to animators, which is also the
// transition coordinator of the controllers involved, the animator and interaction
// protocols, and the percent-driven interactive transition. Main thread only.
// completeTransition runs the owner's completion exactly once; alongside completions
// run exactly once, when the owner finishes its bookkeeping.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/animation_timeline.h"
#include "platform/uikit/ui_view.h"

namespace zol {

class UIViewController;
class UIViewControllerTransitionContext;
// What a controller gets from transitionCoordinator().
using UIViewControllerTransitionCoordinator = UIViewControllerTransitionContext;

enum class TransitionKey { From, To };

class UIViewControllerAnimatedTransitioning {
 public:
  virtual ~UIViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(const UIViewControllerTransitionContext& context) const = 0;
  // Adds the arriving view to the container, animates, and calls completeTransition.
  virtual void animateTransition(UIViewControllerTransitionContext& context) = 0;
  virtual void animationEnded(bool /*transitionCompleted*/) {}
};

class UIViewControllerInteractiveTransitioning {
 public:
  virtual ~UIViewControllerInteractiveTransitioning() = default;
  virtual void startInteractiveTransition(UIViewControllerTransitionContext& context) = 0;
};

// Drives the transition's animations by a completed fraction. Updates made before the
// transition started are applied when it starts.
class UIPercentDrivenInteractiveTransition : public UIViewControllerInteractiveTransitioning {
 public:
  void startInteractiveTransition(UIViewControllerTransitionContext& context) override;
  void updateInteractiveTransition(double percentComplete);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();
  double percentComplete() const { return percent_; }
  bool hasStarted() const { return !context_.expired(); }

 private:
  enum class Ending { None, Finish, Cancel };
  std::weak_ptr<UIViewControllerTransitionContext> context_;
  double percent_ = 0;
  Ending pendingEnding_ = Ending::None;
};

class UIViewControllerTransitionContext : public std::enable_shared_from_this<UIViewControllerTransitionContext> {
 public:
  using Handler = std::function<void(UIViewControllerTransitionContext&)>;

  UIViewControllerTransitionContext(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                                    std::shared_ptr<UIView> container, bool animated);
  UIViewControllerTransitionContext(const UIViewControllerTransitionContext&) = delete;
  UIViewControllerTransitionContext& operator=(const UIViewControllerTransitionContext&) = delete;

  UIViewController* viewControllerForKey(TransitionKey key) const;
  UIView* viewForKey(TransitionKey key) const;
  UIView& containerView() const { return *container_; }
  // Where the arriving view ends: the container's bounds unless the owner says otherwise
  // (a sheet rests at its detent).
  Rect finalFrame() const { return finalFrame_ ? *finalFrame_ : container_->bounds(); }
  void setFinalFrame(Rect frame) { finalFrame_ = frame; }
  bool isAnimated() const { return animated_; }
  bool isInteractive() const { return interactive_; }
  bool transitionWasCancelled() const { return cancelled_; }
  bool isCancelled() const { return cancelled_; }
  bool isCompleted() const { return completed_; }
  double transitionDuration() const { return timeline_ ? timeline_->duration() : 0; }
  double percentComplete() const { return timeline_ ? timeline_->fraction() : (completed_ ? 1 : 0); }
  const std::shared_ptr<AnimationTimeline>& timeline() const { return timeline_; }

  // Coordinator: `animation` runs with the transition's animations (on its timeline),
  // `completion` after it ended. False when the transition already ended.
  bool animateAlongsideTransition(Handler animation, Handler completion);

  // Animator side: exactly once.
  void completeTransition(bool didComplete);

  // Owner side.
  void setCompletionHandler(std::function<void(bool didComplete)> handler) { onComplete_ = std::move(handler); }
  // Declares the transition interactive before the appearance callbacks run (UIKit
  // knows its interaction controller by then).
  void setInteractive(bool interactive) { interactive_ = interactive && animated_; }
  // Starts the transition. Without an animator (or when not animated) the arriving
  // view is added and the transition completes at once.
  void start(std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
             std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction);
  // Runs the alongside completions (the owner calls this while completing).
  void runAlongsideCompletions();

  // Interactive driving (UIPercentDrivenInteractiveTransition).
  void updateInteractive(double fraction);
  void finishInteractive();
  void cancelInteractive();

 private:
  std::shared_ptr<UIViewController> from_;
  std::shared_ptr<UIViewController> to_;
  std::shared_ptr<UIView> container_;
  std::optional<Rect> finalFrame_;
  bool animated_;
  bool interactive_ = false;
  bool started_ = false;
  bool cancelled_ = false;
  bool completed_ = false;
  bool completionsRan_ = false;
  std::shared_ptr<AnimationTimeline> timeline_;
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator_;
  std::vector<std::pair<Handler, Handler>> alongside_;
  std::function<void(bool)> onComplete_;
};

}  // namespace zol
