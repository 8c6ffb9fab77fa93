#include "platform/uikit/ui_default_transition_animator.h"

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
  auto finish = [weak = context.weak_from_this(), from, to](bool) {
    auto context = weak.lock();
    if (!context) return;
    UIView::performWithoutAnimation([&] {
      if (from) from->setTransform(Transform::identity());
      if (to) to->setTransform(Transform::identity());
      if (from) from->setAlpha(1);
      if (to) to->setAlpha(1);
    });
    context->completeTransition(!context->transitionWasCancelled());
  };
  switch (kind_) {
    case Kind::Push:
    case Kind::Pop: {
      bool push = kind_ == Kind::Push;
      if (to) {
        to->setFrame(context.finalFrame());
        if (push || !from || from->superview() != &container) {
          container.addSubview(to->shared_from_this());
        } else {
          auto& siblings = container.subviews();
          std::size_t index = 0;
          while (index < siblings.size() && siblings[index].get() != from) ++index;
          container.insertSubview(to->shared_from_this(), index);
        }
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
      UIView* moving = present ? to : from;
      if (present && to) {
        to->setFrame(context.finalFrame());
        container.addSubview(to->shared_from_this());
      }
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
