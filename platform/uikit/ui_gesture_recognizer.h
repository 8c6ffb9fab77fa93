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
//
// Recognizers that hear the same touches compete as in UIKit (ui_gesture_arbitration.h):
// one that has begun keeps the others from beginning unless the two may recognize
// simultaneously, and one may have to wait until another has failed.

#include <memory>
#include <vector>

#include "platform/uikit/geometry.h"

namespace zol {

class UIView;
class UIWindow;
class UIGestureArbitration;
class UIGestureRecognizer;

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

// Answers for the competition between recognizers; either recognizer's delegate
// saying yes is enough.
class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& /*recognizer*/,
                                                              UIGestureRecognizer& /*other*/) {
    return false;
  }
  // `recognizer` may begin only once `other` has failed.
  virtual bool gestureRecognizerShouldRequireFailureOf(UIGestureRecognizer& /*recognizer*/,
                                                       UIGestureRecognizer& /*other*/) {
    return false;
  }
  // `other` may begin only once `recognizer` has failed.
  virtual bool gestureRecognizerShouldBeRequiredToFailBy(UIGestureRecognizer& /*recognizer*/,
                                                         UIGestureRecognizer& /*other*/) {
    return false;
  }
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
  // Began or Changed: the gesture is under way.
  bool isRecognizing() const { return state_ == State::Began || state_ == State::Changed; }
  UIGestureRecognizerDelegate* delegate() const { return delegate_; }
  // Weak; the delegate must outlive its use or be reset.
  void setDelegate(UIGestureRecognizerDelegate* delegate) { delegate_ = delegate; }

  // True when touches this recognizer receives must not reach recognizers of ancestors.
  virtual bool claimsTouches() const { return false; }
  // UIScreenEdgePanGestureRecognizer and its kind.
  virtual bool isScreenEdgePan() const { return false; }
  // What the class itself allows, besides its delegate (UIKit's canPrevent /
  // canBePrevented overrides).
  virtual bool canPrevent(const UIGestureRecognizer& /*other*/) const { return true; }
  virtual bool canBePreventedBy(const UIGestureRecognizer& /*other*/) const { return true; }
  virtual bool recognizesSimultaneouslyWith(const UIGestureRecognizer& /*other*/) const { return false; }

  virtual void touchesBegan(const std::vector<UITouch>& /*touches*/) {}
  virtual void touchesMoved(const std::vector<UITouch>& /*touches*/) {}
  virtual void touchesEnded(const std::vector<UITouch>& /*touches*/) {}
  virtual void touchesCancelled(const std::vector<UITouch>& /*touches*/) {}

 protected:
  void setState(State state) { state_ = state; }
  // Asks to leave Possible for Began. Answers Began (begun: send the action), Failed
  // (another recognizer prevents it, or shouldBegin said no) or Possible (waiting for
  // recognizers it requires to fail; stateWasDecided follows).
  State requestBegin();
  // Asked right before beginning, once nothing else stands in the way.
  virtual bool shouldBegin() { return true; }
  // The competition set the state outside the recognizer's own calls: a begin that
  // waited happened (Began: send the action) or not (Failed), or another recognizer's
  // beginning failed this one.
  virtual void stateWasDecided() {}

 private:
  friend class UIView;
  friend class UIGestureArbitration;
  UIView* view_ = nullptr;
  bool enabled_ = true;
  State state_ = State::Possible;
  UIGestureRecognizerDelegate* delegate_ = nullptr;
  std::weak_ptr<UIGestureArbitration> arbitration_;
};

}  // namespace zol
