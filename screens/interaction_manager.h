#pragma once
// Blocks touches on the stack (or window) around a screen while the screen moves into
// or out of a window, when the screen whose properties were applied last set
// "ios26AllowInteractionsDuringTransition" to false (iOS 26 and later). One per
// process; main thread only. Holds the blocked view weakly.

#include <memory>

#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class UIView;

// A view that knows how to block touches on itself (PageStackView's view).
class InteractionBlockable {
 public:
  virtual ~InteractionBlockable() = default;
  virtual void blockInteractions() = 0;
  virtual void releaseInteractions() = 0;
};

// Attached while blocked: claims every touch that reaches it, recognizes nothing.
class TouchSwallowingPanRecognizer : public UIGestureRecognizer {
 public:
  bool claimsTouches() const override { return true; }
  bool canBePreventedBy(const UIGestureRecognizer& /*other*/) const override { return false; }
};

class InteractionManager {
 public:
  static InteractionManager& shared();

  // False follows "ios26AllowInteractionsDuringTransition" true (the default).
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // Blocks the first view from `start` upwards that is a window or blocks itself,
  // releasing first a different view blocked before. Nothing when disabled or when no
  // such view exists.
  void blockFrom(UIView& start);
  // Releases the blocked view, if any.
  void releaseInteractions();
  // The view blocked now (null when none).
  UIView* blockedView() const { return blocked_.lock().get(); }

 private:
  std::weak_ptr<UIView> blocked_;
  bool blockedWasInteractive_ = true;
  bool enabled_ = false;
};

}  // namespace zol
