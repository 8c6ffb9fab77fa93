/*
 * Slides or fades the views of a view controller transition inside the context's container.
 * animateTransition prepares one completion, puts the arriving view in its starting state without
 * animation, then animates to the end state and hands the completion to UIView::animate. A context
 * that is not animated takes the same path with a duration of 0.
 */
#include "platform/uikit/ui_default_transition_animator.h"

#include "platform/uikit/transition_steps.h"

namespace zol {

double UIDefaultTransitionAnimator::transitionDuration(const UIViewControllerTransitionContext& context) const {
  if (!context.isAnimated()) return 0;
  return kind_ == Kind::Push || kind_ == Kind::Pop ? kNavigationDuration : kModalDuration;
}

void UIDefaultTransitionAnimator::animateTransition(UIViewControllerTransitionContext& context) {
  UIView& container = context.containerView();
  UIView* from = context.viewForKey(TransitionKey::From);
  UIView* to = context.viewForKey(TransitionKey::To);
  const double width = container.bounds().size.width;
  const double height = container.bounds().size.height;
  auto finish = transition_steps::resetViewsAndComplete(context, from, to);
  switch (kind_) {
    case Kind::Push:
    case Kind::Pop: {
      bool push = kind_ == Kind::Push;
      if (to) {
        transition_steps::placeArrivingView(context, *to, push ? nullptr : from);
        // Set outside the animation so the slide has a starting point: at width 320 a pushed view
        // starts at x 320, a view returned to by a pop at -96.
        UIView::performWithoutAnimation(
            [&] { to->setTransform(Transform::translation(push ? width : -0.3 * width, 0)); });
      }
      UIView::animate(
          transitionDuration(context),
          [&] {
            if (to) to->setTransform(Transform::identity());
            if (from) from->setTransform(Transform::translation(push ? -0.3 * width : width, 0));
          },
          finish);
      break;
    }
    case Kind::Present:
    case Kind::Dismiss: {
      bool present = kind_ == Kind::Present;
      // Only one view moves in a modal transition; the one beneath it is left alone.
      UIView* moving = present ? to : from;
      if (present && to) transition_steps::placeArrivingView(context, *to, nullptr);
      // Every style other than CoverVertical is drawn as a fade.
      bool fades = style_ != UIModalTransitionStyle::CoverVertical;
      if (present && moving) {
        UIView::performWithoutAnimation([&] {
          if (fades) {
            moving->setAlpha(0);
          } else {
            moving->setTransform(Transform::translation(0, height));
          }
        });
      }
      UIView::animate(
          transitionDuration(context),
          [&] {
            // Without a moving view the animation is empty, but finish is still handed over with
            // it.
            if (!moving) return;
            if (fades) {
              moving->setAlpha(present ? 1 : 0);
            } else {
              moving->setTransform(present ? Transform::identity() : Transform::translation(0, height));
            }
          },
          finish);
      break;
    }
  }
}

}  // namespace zol
