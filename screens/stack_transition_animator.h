#pragma once
// StackTransitionAnimator: the custom push and pop animations a screen chooses with
// "stackAnimation" (simple push with its shadow, slides, fades, none), the motionless
// transition of a script-driven pop, and the simple push a full-screen swipe plays.
// One per transition; main thread only.
//
// Interactive transitions (a swipe, a prevented pop's cancellation, the script) get a
// property animator that is created linear and not started: the transition object
// scrubs it (StackInteractiveTransition). Otherwise the animator runs on its own.

#include <memory>

#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_view_property_animator.h"
#include "screens/screen_properties.h"

namespace zol {

class PageView;

class StackTransitionAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  static constexpr double kDefaultDuration = 0.5;
  static constexpr double kSpringDampingRatio = 4.56;
  static constexpr double kShadowAlpha = 0.1;

  // What the stack knows about the transition when it picks the animator.
  struct Situation {
    // The stack runs a script-driven pop: no motion of its own.
    bool scriptDriven = false;
    // Full-screen swipe is effectively enabled for the screen.
    bool fullScreenSwipeEnabled = false;
    // The navigation controller's view is laid out right to left.
    bool rightToLeft = false;
    // The simple push draws its shadow ("fullScreenSwipeShadowEnabled", always from iOS 26).
    bool shadow = true;
  };

  // `screen` is the arriving screen of a push or the leaving screen of a pop (null:
  // simple push with the default duration).
  StackTransitionAnimator(UINavigationControllerOperation operation, const PageView* screen, Situation situation);

  double transitionDuration(const UIViewControllerTransitionContext& context) const override;
  void animateTransition(UIViewControllerTransitionContext& context) override;

  // The animator an interactive transition scrubs (null before animateTransition, for
  // "none" and for the motionless script-driven transition).
  std::shared_ptr<UIViewPropertyAnimator> propertyAnimator() const { return propertyAnimator_; }
  // The animation actually played (after the swipe and script rules).
  StackAnimation playedAnimation() const { return played_; }

  // The duration rule: "none" plays instantly, a non-negative "transitionDuration" is
  // in milliseconds, anything else is the default.
  static double durationFor(StackAnimation animation, int transitionDurationMs);

 private:
  void animateWithoutMotion(UIViewControllerTransitionContext& context, UIView* from, UIView& to);
  void animateSimplePush(UIViewControllerTransitionContext& context, UIView* from, UIView& to, bool fromLeft);
  void animateSlideFromBottom(UIViewControllerTransitionContext& context, UIView* from, UIView& to);
  void animateFade(UIViewControllerTransitionContext& context, UIView* from, UIView& to, bool instant);
  void animateFadeFromBottom(UIViewControllerTransitionContext& context, UIView* from, UIView& to);
  // The main animator: linear and held for the transition object when interactive,
  // else started with `curve`.
  std::shared_ptr<UIViewPropertyAnimator> mainAnimator(UIViewControllerTransitionContext& context, AnimationCurve curve,
                                                       std::function<void()> animations);

  UINavigationControllerOperation operation_;
  StackAnimation animation_ = StackAnimation::SimplePush;
  StackAnimation played_ = StackAnimation::SimplePush;
  bool customOnSwipe_ = false;
  double duration_ = kDefaultDuration;
  Situation situation_;
  std::shared_ptr<UIViewPropertyAnimator> propertyAnimator_;
};

}  // namespace zol
