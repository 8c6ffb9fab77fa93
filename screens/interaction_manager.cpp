/*
 * Turns off touches on one view at a time and restores them later. blockFrom climbs from the given
 * view to the first one that can be blocked, and releaseInteractions undoes it by the same route,
 * through the view's own methods or the saved flag.
 */
#include "screens/interaction_manager.h"

#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_window.h"

namespace zol {

InteractionManager& InteractionManager::shared() {
  static InteractionManager manager;
  return manager;
}

void InteractionManager::blockFrom(UIView& start) {
  if (!enabled_) return;
  UIView* target = &start;
  while (target && !dynamic_cast<UIWindow*>(target) && !dynamic_cast<InteractionBlockable*>(target)) {
    target = target->superview();
  }
  if (!target) return;
  // Blocking the same window twice would save its already disabled state, and the release would
  // then leave it disabled.
  if (blockedView() == target) return;
  releaseInteractions();
  blocked_ = target->weak_from_this();
  if (auto* blockable = dynamic_cast<InteractionBlockable*>(target)) {
    blockable->blockInteractions();
    return;
  }
  blockedWasInteractive_ = target->userInteractionEnabled();
  target->setUserInteractionEnabled(false);
}

void InteractionManager::releaseInteractions() {
  auto blocked = blocked_.lock();
  blocked_.reset();
  if (!blocked) return;
  if (auto* blockable = dynamic_cast<InteractionBlockable*>(blocked.get())) {
    blockable->releaseInteractions();
  } else {
    blocked->setUserInteractionEnabled(blockedWasInteractive_);
  }
}

}  // namespace zol
