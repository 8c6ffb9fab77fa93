#pragma once
// Touches and gesture recognizers of the headless UIKit model. Main thread only.
//
// A touch is hit-tested once, when it begins; from then on every phase of it goes to
// the recognizers attached to the hit view and to its ancestors up to the window,
// nearest first. A recognizer that claims touches keeps them from the recognizers
// attached farther up. Disabled recognizers receive nothing. UITouchDelivery
// (ui_touch_delivery.h) does the routing.
//
// Every recognizer that received a touch's Began receives exactly one Ended or
// Cancelled for it, unless the recognizer itself is gone by then. A recognizer that
// is disabled or removed from its view while a touch is down gets Cancelled for it
// at the touch's next phase and nothing more.

#include <memory>
#include <vector>

#include "platform/uikit/geometry.h"

namespace zol {

class UIView;
class UIWindow;

enum class UITouchPhase { Began, Moved, Ended, Cancelled };

struct UITouch {
  int identifier = 0;
  UITouchPhase phase = UITouchPhase::Began;
  Point locationInWindow;
  // The view hit when the touch began (weak). Valid in every phase but Cancelled;
  // in Cancelled it is null when the view left the window.
  UIView* view = nullptr;
  // Seconds on the platform clock.
  double timestamp = 0;
};

class UIGestureRecognizer {
 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };

  virtual ~UIGestureRecognizer() = default;

  // The view it is attached to (weak); null when detached.
  UIView* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  State state() const { return state_; }

  // True when touches this recognizer receives must not reach recognizers of ancestors.
  virtual bool claimsTouches() const { return false; }

  virtual void touchesBegan(const std::vector<UITouch>& /*touches*/) {}
  virtual void touchesMoved(const std::vector<UITouch>& /*touches*/) {}
  virtual void touchesEnded(const std::vector<UITouch>& /*touches*/) {}
  virtual void touchesCancelled(const std::vector<UITouch>& /*touches*/) {}

 protected:
  void setState(State state) { state_ = state; }

 private:
  friend class UIView;
  UIView* view_ = nullptr;
  bool enabled_ = true;
  State state_ = State::Possible;
};

}  // namespace zol
