/*
 * Follows one finger at a time and turns its touches into the states of a pan. A touch is taken
 * when the delegate agrees and it went down in the right place; its identifier then stays in
 * touch_, where -1 means that no touch is followed. A move is sampled before anything is asked or
 * reported, so the delegate reads the current translation and velocity in its callback.
 */
#include "screens/stack_swipe_recognizer.h"

#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_view.h"

namespace zol {

namespace {
const UITouch* touchWith(const std::vector<UITouch>& touches, int identifier) {
  for (const auto& touch : touches) {
    if (touch.identifier == identifier) return &touch;
  }
  return nullptr;
}
}  // namespace

bool StackSwipeRecognizer::startsAtItsEdge(Point location) const {
  if (!view()) return false;
  double width = view()->bounds().size.width;
  bool right = kind_ == Kind::RightEdge || (kind_ == Kind::NavigationBack && watchesRightEdge_);
  switch (kind_) {
    case Kind::FullScreen:
      return true;
    case Kind::LeftEdge:
    case Kind::RightEdge:
    case Kind::NavigationBack:
      // On a view 400 points wide the right edge takes x from 380 up and the left edge x up to 20,
      // both limits included.
      return right ? location.x >= width - kEdgeWidth : location.x <= kEdgeWidth;
  }
  return false;
}

void StackSwipeRecognizer::sample(const UITouch& touch) {
  Point location = convertPointFromWindow(*view(), touch.locationInWindow);
  double dt = touch.timestamp - lastTimestamp_;
  // Two samples with the same timestamp would divide by zero, so the last velocity is kept. A move
  // of 10 points in 0.02 seconds gives 500 points per second.
  if (dt > 0) velocity_ = {(location.x - current_.x) / dt, (location.y - current_.y) / dt};
  current_ = location;
  lastTimestamp_ = touch.timestamp;
}

void StackSwipeRecognizer::report(State state) {
  setState(state);
  if (delegate_) delegate_->swipeDidChangeState(*this);
}

void StackSwipeRecognizer::touchesBegan(const std::vector<UITouch>& touches) {
  // Further fingers are ignored while one is followed.
  if (touch_ != -1 || touches.empty() || !view()) return;
  const UITouch& touch = touches.front();
  Point location = convertPointFromWindow(*view(), touch.locationInWindow);
  setState(State::Possible);
  // The delegate first: it also tells the back recognizer which edge it watches. A
  // touch not taken fails the recognizer, so that none waits for it.
  if (!delegate_ || !delegate_->swipeShouldReceiveTouch(*this) || !startsAtItsEdge(location)) {
    setState(State::Failed);
    return;
  }
  touch_ = touch.identifier;
  start_ = current_ = location;
  velocity_ = {};
  lastTimestamp_ = touch.timestamp;
}

void StackSwipeRecognizer::touchesMoved(const std::vector<UITouch>& touches) {
  const UITouch* touch = touchWith(touches, touch_);
  if (!touch) return;
  sample(*touch);
  if (state() == State::Possible) {
    if (translation().x == 0 && translation().y == 0) return;
    State answer = requestBegin();
    if (answer == State::Began) report(State::Began);
    // With an answer other than Began or Failed the touch stays followed, so a later decision can
    // still reach stateWasDecided().
    if (answer == State::Failed) touch_ = -1;
    return;
  }
  if (state() == State::Began || state() == State::Changed) report(State::Changed);
}

bool StackSwipeRecognizer::shouldBegin() { return delegate_ && delegate_->swipeShouldBegin(*this, start_); }

void StackSwipeRecognizer::stateWasDecided() {
  if (state() == State::Began) {
    report(State::Began);
  } else if (state() == State::Failed) {
    touch_ = -1;
  }
}

void StackSwipeRecognizer::touchesEnded(const std::vector<UITouch>& touches) {
  const UITouch* touch = touchWith(touches, touch_);
  if (!touch) return;
  sample(*touch);
  touch_ = -1;
  if (state() == State::Began || state() == State::Changed) {
    report(State::Ended);
  } else {
    // A touch lifted before the pan began fails the recognizer without a word to the delegate.
    setState(State::Failed);
  }
}

void StackSwipeRecognizer::touchesCancelled(const std::vector<UITouch>& touches) {
  if (!touchWith(touches, touch_)) return;
  touch_ = -1;
  if (state() == State::Began || state() == State::Changed) {
    report(State::Cancelled);
  } else {
    setState(State::Failed);
  }
}

}  // namespace zol
