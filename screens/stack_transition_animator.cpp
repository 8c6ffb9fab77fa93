#include "screens/stack_transition_animator.h"

#include "platform/uikit/transition_steps.h"
#include "screens/page_view.h"

namespace zol {

StackTransitionAnimator::StackTransitionAnimator(UINavigationControllerOperation operation, const PageView* screen)
    : operation_(operation) {
  if (screen) {
    animation_ = screen->properties().stackAnimation;
    duration_ = durationFor(animation_, screen->properties().transitionDuration);
  }
}

double StackTransitionAnimator::durationFor(StackAnimation animation, int transitionDurationMs) {
  if (animation == StackAnimation::None) return 0;
  if (transitionDurationMs >= 0) return transitionDurationMs / 1000.0;
  return kDefaultDuration;
}

double StackTransitionAnimator::transitionDuration(const UIViewControllerTransitionContext&) const {
  return duration_;
}

void StackTransitionAnimator::animateTransition(UIViewControllerTransitionContext& context) {
  UIView& container = context.containerView();
  UIView* from = context.viewForKey(TransitionKey::From);
  UIView* to = context.viewForKey(TransitionKey::To);
  const bool push = operation_ == UINavigationControllerOperation::Push;
  const double w = container.bounds().size.width;
  const double h = container.bounds().size.height;
  if (!to) {
    context.completeTransition(false);
    return;
  }
  transition_steps::placeArrivingView(context, *to, push ? nullptr : from);

  // Starting positions, then the animated end positions.
  std::function<void()> start;
  std::function<void()> end;
  switch (animation_) {
    case StackAnimation::Fade:
    case StackAnimation::None:
      start = [=] {
        if (push) to->setAlpha(0);
      };
      end = [=] {
        if (push) {
          to->setAlpha(1);
        } else if (from) {
          from->setAlpha(0);
        }
      };
      break;
    case StackAnimation::SlideFromBottom:
      start = [=] {
        if (push) to->setTransform(Transform::translation(0, h));
      };
      end = [=] {
        if (push) {
          to->setTransform(Transform::identity());
        } else if (from) {
          from->setTransform(Transform::translation(0, h));
        }
      };
      break;
    case StackAnimation::FadeFromBottom:
      start = [=] {
        if (push) {
          to->setTransform(Transform::translation(0, 0.08 * h));
          to->setAlpha(0);
        }
      };
      end = [=] {
        if (push) {
          to->setTransform(Transform::identity());
          to->setAlpha(1);
        } else if (from) {
          from->setTransform(Transform::translation(0, 0.08 * h));
          from->setAlpha(0);
        }
      };
      break;
    case StackAnimation::SlideFromLeft:
    case StackAnimation::IosFromLeft:
      start = [=] { to->setTransform(Transform::translation(push ? -w : 0.3 * w, 0)); };
      end = [=] {
        to->setTransform(Transform::identity());
        if (from) from->setTransform(Transform::translation(push ? 0.3 * w : -w, 0));
      };
      break;
    default:  // simple push
      start = [=] { to->setTransform(Transform::translation(push ? w : -0.3 * w, 0)); };
      end = [=] {
        to->setTransform(Transform::identity());
        if (from) from->setTransform(Transform::translation(push ? -0.3 * w : w, 0));
      };
      break;
  }
  UIView::performWithoutAnimation(start);
  UIView::animate(duration_, end, transition_steps::resetViewsAndComplete(context, from, to));
}

}  // namespace zol
