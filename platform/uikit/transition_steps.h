#pragma once
// The steps every push/pop/present animator shares: placing the arriving view and
// ending the animation. Main thread only.

#include <cstddef>
#include <memory>

#include "platform/uikit/animation_timeline.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller_transitioning.h"

namespace zol::transition_steps {

// Gives `to` the transition's final frame and puts it into the container: right below
// `below` when that view is in the container, else on top.
inline void placeArrivingView(UIViewControllerTransitionContext& context, UIView& to, const UIView* below) {
  UIView& container = context.containerView();
  to.setFrame(context.finalFrame());
  if (!below || below->superview() != &container) {
    container.addSubview(to.shared_from_this());
    return;
  }
  const auto& siblings = container.subviews();
  std::size_t index = 0;
  while (index < siblings.size() && siblings[index].get() != below) ++index;
  container.insertSubview(to.shared_from_this(), index);
}

// The completion of the animation: puts the transforms and alphas of `from` and `to`
// back to identity and 1, then completes the transition, successfully unless it was
// cancelled. Does nothing once the context is gone. The views are held weakly: the
// completion also runs when they were deleted mid-animation.
inline AnimationTimeline::Completion resetViewsAndComplete(UIViewControllerTransitionContext& context, UIView* from,
                                                           UIView* to) {
  auto weakView = [](UIView* view) { return view ? view->weak_from_this() : std::weak_ptr<UIView>(); };
  return [weak = context.weak_from_this(), from = weakView(from), to = weakView(to)](bool) {
    auto context = weak.lock();
    if (!context) return;
    UIView::performWithoutAnimation([&] {
      for (const auto& entry : {from, to}) {
        auto view = entry.lock();
        if (!view) continue;
        view->setTransform(Transform::identity());
        view->setAlpha(1);
      }
    });
    context->completeTransition(!context->transitionWasCancelled());
  };
}

}  // namespace zol::transition_steps
