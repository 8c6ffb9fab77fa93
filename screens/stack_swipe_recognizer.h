#pragma once
// The pan recognizers of a stack's back gestures: the screen-edge pans (left, right),
// the full-screen pan and the stand-in for the navigation controller's own
// interactive pop recognizer (a left-edge pan, the right edge in right-to-left
// layout). Main thread only.
//
// A recognizer follows one touch. It asks its delegate whether to receive the touch
// when it goes down (failing when not) and, at the first movement, asks to begin
// (ui_gesture_arbitration.h), which asks the delegate once no other recognizer stands
// in the way; after that it reports Began, Changed, Ended or Cancelled to the
// delegate with its translation and velocity (points, points per second, in its
// view's coordinates).

#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class StackSwipeRecognizer;

class StackSwipeDelegate {
 public:
  virtual ~StackSwipeDelegate() = default;
  virtual bool swipeShouldReceiveTouch(StackSwipeRecognizer& recognizer) = 0;
  // `location`: where the touch went down, in the recognizer's view.
  virtual bool swipeShouldBegin(StackSwipeRecognizer& recognizer, Point location) = 0;
  virtual void swipeDidChangeState(StackSwipeRecognizer& recognizer) = 0;
};

class StackSwipeRecognizer : public UIGestureRecognizer {
 public:
  enum class Kind { LeftEdge, RightEdge, FullScreen, NavigationBack };
  // How far from its edge a screen-edge pan's touch may go down.
  static constexpr double kEdgeWidth = 20;

  StackSwipeRecognizer(Kind kind, StackSwipeDelegate& delegate) : kind_(kind), delegate_(&delegate) {}
  Kind kind() const { return kind_; }
  bool isScreenEdge() const { return kind_ != Kind::FullScreen; }
  bool isScreenEdgePan() const override { return isScreenEdge(); }
  // The owner goes: nothing is reported any more.
  void detachDelegate() { delegate_ = nullptr; }
  // For the navigation controller's own recognizer: which edge it watches.
  void setWatchesRightEdge(bool right) { watchesRightEdge_ = right; }

  Point translation() const { return {current_.x - start_.x, current_.y - start_.y}; }
  Point velocity() const { return velocity_; }

  void touchesBegan(const std::vector<UITouch>& touches) override;
  void touchesMoved(const std::vector<UITouch>& touches) override;
  void touchesEnded(const std::vector<UITouch>& touches) override;
  void touchesCancelled(const std::vector<UITouch>& touches) override;

 protected:
  bool shouldBegin() override;
  void stateWasDecided() override;

 private:
  bool startsAtItsEdge(Point location) const;
  void sample(const UITouch& touch);
  void report(State state);

  Kind kind_;
  StackSwipeDelegate* delegate_;
  bool watchesRightEdge_ = false;
  int touch_ = -1;
  Point start_;
  Point current_;
  Point velocity_;
  double lastTimestamp_ = 0;
};

}  // namespace zol
