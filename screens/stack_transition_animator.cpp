/*
 * Plays the animation of one push or pop. The constructor copies what it needs from the screen,
 * and animateTransition() picks the method that plays it. The moving animations put the arriving
 * view in place, set the start values without animation, hand the end values to mainAnimator() and
 * complete the context from a completion block. Interactive transitions find the animator they
 * scrub in propertyAnimator_, so it must be set before they ask for it.
 */
#include "screens/stack_transition_animator.h"

#include "platform/uikit/transition_steps.h"
#include "screens/page_view.h"

namespace zol {

namespace {
bool isPush(UINavigationControllerOperation operation) { return operation == UINavigationControllerOperation::Push; }

class TransitionShadowView : public UIView {
 public:
  std::string className() const override { return "TransitionShadowView"; }
};

// Inserts `view` right below `sibling` in its superview.
void insertBelow(UIView& sibling, std::shared_ptr<UIView> view) {
  UIView* parent = sibling.superview();
  if (!parent) return;
  const auto& siblings = parent->subviews();
  std::size_t index = 0;
  while (index < siblings.size() && siblings[index].get() != &sibling) ++index;
  // Taking the sibling's index moves the sibling up by one: below the view at index 1, the new
  // view gets 1 and the sibling 2.
  parent->insertSubview(std::move(view), index);
}
}  // namespace

StackTransitionAnimator::StackTransitionAnimator(UINavigationControllerOperation operation, const PageView* screen,
                                                 Situation situation)
    : operation_(operation), situation_(situation) {
  // Without a screen the members keep their defaults, a simple push of 0.5 seconds.
  if (screen) {
    animation_ = screen->properties().stackAnimation;
    customOnSwipe_ = screen->properties().customAnimationOnSwipe;
    duration_ = durationFor(animation_, screen->properties().transitionDuration);
  }
}

double StackTransitionAnimator::durationFor(StackAnimation animation, int transitionDurationMs) {
  // "None" wins over a given duration: with 350 it still gives 0, while another animation gives
  // 0.35 for 350, 0 for 0 and 0.5 for -1.
  if (animation == StackAnimation::None) return 0;
  if (transitionDurationMs >= 0) return transitionDurationMs / 1000.0;
  return kDefaultDuration;
}

double StackTransitionAnimator::transitionDuration(const UIViewControllerTransitionContext&) const {
  return duration_;
}

void StackTransitionAnimator::animateTransition(UIViewControllerTransitionContext& context) {
  UIView* from = context.viewForKey(TransitionKey::From);
  UIView* to = context.viewForKey(TransitionKey::To);
  if (!to) {
    // The context has to be completed even when there is nothing to animate; false reports that
    // the transition did not go through.
    context.completeTransition(false);
    return;
  }
  if (situation_.scriptDriven) {
    played_ = StackAnimation::None;
    animateWithoutMotion(context, from, *to);
    return;
  }
  StackAnimation animation = animation_;
  // A full-screen swipe follows the finger sideways, so it replaces the chosen animation unless
  // the screen asked to keep its own on a swipe.
  if (situation_.fullScreenSwipeEnabled && context.isInteractive() && !customOnSwipe_) {
    animation = StackAnimation::SimplePush;
  }
  played_ = animation;
  switch (animation) {
    case StackAnimation::None:
      animateFade(context, from, *to, true);
      break;
    case StackAnimation::Fade:
      animateFade(context, from, *to, false);
      break;
    case StackAnimation::FadeFromBottom:
      animateFadeFromBottom(context, from, *to);
      break;
    case StackAnimation::SlideFromBottom:
      animateSlideFromBottom(context, from, *to);
      break;
    case StackAnimation::SlideFromLeft:
    case StackAnimation::IosFromLeft:
      animateSimplePush(context, from, *to, true);
      break;
    default:
      // Animations without a case of their own end up here, and playedAnimation() has to name what
      // is really shown.
      played_ = StackAnimation::SimplePush;
      animateSimplePush(context, from, *to, false);
      break;
  }
}

std::shared_ptr<UIViewPropertyAnimator> StackTransitionAnimator::mainAnimator(UIViewControllerTransitionContext& context,
                                                                              AnimationCurve curve,
                                                                              std::function<void()> animations) {
  bool interactive = context.isInteractive();
  // Linear while interactive, so that the fraction set by the finger equals the share of the way
  // the views have moved; with a curve they would drift away from it. StackInteractiveTransition
  // brings in the spring when it continues the animator.
  auto animator = UIViewPropertyAnimator::create(duration_, interactive ? AnimationCurve::Linear : curve,
                                                 std::move(animations));
  propertyAnimator_ = animator;
  if (!interactive) animator->startAnimation();
  return animator;
}

void StackTransitionAnimator::animateWithoutMotion(UIViewControllerTransitionContext& context, UIView* from,
                                                   UIView& to) {
  transition_steps::placeArrivingView(context, to, isPush(operation_) ? nullptr : from);
  // The context is held weakly, because the completion may run after it is gone. The block's own
  // argument is ignored: whether the transition went through is read from the context.
  auto complete = [weak = context.weak_from_this()](bool) {
    if (auto context = weak.lock()) context->completeTransition(!context->transitionWasCancelled());
  };
  // An interactive transition's own timeline is what the script moves; otherwise a
  // UIView animation of the duration with nothing in it.
  if (context.isInteractive() && context.timeline()) {
    context.timeline()->addCompletion(complete);
  } else {
    UIView::animate(duration_, [] {}, complete);
  }
}

void StackTransitionAnimator::animateSimplePush(UIViewControllerTransitionContext& context, UIView* from, UIView& to,
                                                bool fromLeft) {
  const bool push = isPush(operation_);
  const double w = context.containerView().bounds().size.width;
  // Only the simple push follows the layout direction; sliding from the left is a
  // direction of its own.
  const double sign = !fromLeft && situation_.rightToLeft ? -1 : 1;
  double arrivingStart;
  double leavingEnd;
  // With a width of 400, a simple push brings the new view in from 400 and moves the old one to
  // -120; its pop starts the arriving view at -120 and sends the leaving one to 400. From the
  // left, a push runs from -400 and to 120, a pop from 120 and to -400.
  if (fromLeft) {
    arrivingStart = push ? -w : 0.3 * w;
    leavingEnd = push ? 0.3 * w : -w;
  } else {
    arrivingStart = push ? w : -0.3 * w;
    leavingEnd = push ? -0.3 * w : w;
  }
  // This comes before the shadow, since insertBelow() does nothing for a view that has no
  // superview yet.
  transition_steps::placeArrivingView(context, to, push ? nullptr : from);
  std::shared_ptr<UIView> shadow;
  if (!fromLeft && situation_.shadow && from) {
    shadow = std::make_shared<TransitionShadowView>();
    UIView::performWithoutAnimation([&] {
      shadow->setFrame(from->frame());
      shadow->setAlpha(push ? 0 : kShadowAlpha);
    });
    // The shadow lies right under the view that moves the full width, the arriving one on a push
    // and the leaving one on a pop, so it dims the view beneath. It fades in on a push and out on
    // a pop.
    insertBelow(push ? to : *from, shadow);
  }
  UIView::performWithoutAnimation([&] { to.setTransform(Transform::translation(sign * arrivingStart, 0)); });
  UIView* leaving = from;
  auto animator = mainAnimator(context, AnimationCurve::Spring, [&to, leaving, shadow, push, sign, leavingEnd] {
    to.setTransform(Transform::identity());
    if (leaving) leaving->setTransform(Transform::translation(sign * leavingEnd, 0));
    if (shadow) shadow->setAlpha(push ? kShadowAlpha : 0);
  });
  auto complete = transition_steps::resetViewsAndComplete(context, from, &to);
  animator->addCompletion([shadow, complete](bool atEnd) {
    // The shadow goes whichever end the animation stopped at, and before the context is completed.
    if (shadow) shadow->removeFromSuperview();
    complete(atEnd);
  });
}

void StackTransitionAnimator::animateSlideFromBottom(UIViewControllerTransitionContext& context, UIView* from,
                                                     UIView& to) {
  const bool push = isPush(operation_);
  const double h = context.containerView().bounds().size.height;
  transition_steps::placeArrivingView(context, to, push ? nullptr : from);
  // Only one view moves: a push raises the arriving view from below the container, a pop lowers
  // the leaving one by the full height and uncovers the other, which stays still.
  if (push) UIView::performWithoutAnimation([&] { to.setTransform(Transform::translation(0, h)); });
  UIView* leaving = from;
  auto animator = mainAnimator(context, AnimationCurve::EaseInOut, [&to, leaving, push, h] {
    if (push) {
      to.setTransform(Transform::identity());
    } else if (leaving) {
      leaving->setTransform(Transform::translation(0, h));
    }
  });
  animator->addCompletion(transition_steps::resetViewsAndComplete(context, from, &to));
}

void StackTransitionAnimator::animateFade(UIViewControllerTransitionContext& context, UIView* from, UIView& to,
                                          bool instant) {
  const bool push = isPush(operation_);
  transition_steps::placeArrivingView(context, to, push ? nullptr : from);
  if (push) UIView::performWithoutAnimation([&] { to.setAlpha(0); });
  UIView* leaving = from;
  auto animations = [&to, leaving, push] {
    if (push) {
      to.setAlpha(1);
    } else if (leaving) {
      leaving->setAlpha(0);
    }
  };
  auto complete = transition_steps::resetViewsAndComplete(context, from, &to);
  // An instant fade sets its end values without a property animator, so propertyAnimator() stays
  // null and there is nothing to scrub.
  if (instant) {
    if (context.isInteractive() && context.timeline()) {
      // The transition's own timeline decides when an interactive "none" ends.
      animations();
      context.timeline()->addCompletion(complete);
    } else {
      UIView::animate(0, animations, complete);
    }
    return;
  }
  mainAnimator(context, AnimationCurve::EaseInOut, animations)->addCompletion(complete);
}

void StackTransitionAnimator::animateFadeFromBottom(UIViewControllerTransitionContext& context, UIView* from,
                                                    UIView& to) {
  const bool push = isPush(operation_);
  const double h = context.containerView().bounds().size.height;
  const double t = duration_;
  transition_steps::placeArrivingView(context, to, push ? nullptr : from);
  auto complete = transition_steps::resetViewsAndComplete(context, from, &to);
  if (push) {
    UIView::performWithoutAnimation([&] {
      // In a container 800 points high the view rises by 64 points.
      to.setTransform(Transform::translation(0, 0.08 * h));
      to.setAlpha(0);
    });
    auto rise = mainAnimator(context, AnimationCurve::EaseOut, [&to] { to.setTransform(Transform::identity()); });
    // The fade is shorter than the rise: of 0.35 seconds it takes 0.2, and the view is opaque for
    // the rest of the way. The rise lasts longer, so it carries the completion.
    auto fade = UIViewPropertyAnimator::create(4.0 / 7.0 * t, AnimationCurve::EaseOut, [&to] { to.setAlpha(1); });
    fade->startAnimation();
    rise->addCompletion(complete);
    return;
  }
  // A pop without a leaving view has nothing to sink or fade, so it completes at once.
  if (!from) {
    context.completeTransition(!context.transitionWasCancelled());
    return;
  }
  UIView* leaving = from;
  double savedDuration = duration_;
  // mainAnimator() takes its duration from duration_, so the shorter one is lent to it for this
  // call. It is put back afterwards because transitionDuration() reports the full value.
  duration_ = 5.0 / 7.0 * t;
  auto sink = mainAnimator(context, AnimationCurve::EaseIn,
                           [leaving, h] { leaving->setTransform(Transform::translation(0, 0.08 * h)); });
  duration_ = savedDuration;
  // Starts later: the leaving view may be gone by then.
  auto fade = UIViewPropertyAnimator::create(3.0 / 7.0 * t, AnimationCurve::Linear,
                                             [weak = leaving->weak_from_this()] {
                                               if (auto view = weak.lock()) view->setAlpha(0);
                                             });
  // The fade ends together with the sink: of 0.35 seconds it waits 0.1 and runs 0.15, and the sink
  // lasts 0.25. The completion can therefore hang on the sink alone.
  fade->startAnimation(2.0 / 7.0 * t);
  sink->addCompletion(complete);
}

}  // namespace zol
