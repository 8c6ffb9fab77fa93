/*
 * Recognises a press through a timer that starts when the required number of fingers is down. If
 * it fires in time, pressHeld asks to begin, later moves report Changed, and finish closes the
 * press. Moving too far or lifting early cancels the timer. touchesDown_ counts the fingers across
 * all these calls, so began and ended touches must balance.
 */
#include "platform/uikit/ui_long_press_gesture_recognizer.h"

#include <chrono>
#include <cmath>

#include "platform/uikit/ui_run_loop.h"

namespace zol {

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() { cancelTimer(); }

void UILongPressGestureRecognizer::cancelTimer() {
  if (timer_ && UIRunLoop::main()) UIRunLoop::main()->cancelDelayed(*timer_);
  timer_.reset();
}

void UILongPressGestureRecognizer::touchesBegan(const std::vector<UITouch>& touches) {
  touchesDown_ += static_cast<int>(touches.size());
  if (touches.empty()) return;
  location_ = start_ = touches.front().locationInWindow;
  if (state() != State::Possible) return;
  // Another finger makes the earlier wait void. With one finger required, a second one leaves no
  // timer running; with two required, the wait starts when the second lands.
  cancelTimer();
  if (touchesDown_ != numberOfTouchesRequired) return;
  TaskRunner* main = UIRunLoop::main();
  if (!main) return;
  // The closure holds a raw this; alive_ goes with the recognizer, so an expired pointer tells a
  // late timer to do nothing.
  std::weak_ptr<bool> alive = alive_;
  auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(minimumPressDuration));
  timer_ = main->postDelayed(
      [this, alive] {
        if (!alive.expired()) pressHeld();
      },
      delay);
}

bool UILongPressGestureRecognizer::recognizesSimultaneouslyWith(const UIGestureRecognizer& other) const {
  return recognizesWithOtherLongPresses && dynamic_cast<const UILongPressGestureRecognizer*>(&other) != nullptr;
}

void UILongPressGestureRecognizer::pressHeld() {
  timer_.reset();
  if (state() != State::Possible || touchesDown_ != numberOfTouchesRequired) return;
  // If the request is not granted at once, stateWasDecided runs the action should the state become
  // Began later.
  if (requestBegin() == State::Began) action_(*this);
}

void UILongPressGestureRecognizer::stateWasDecided() {
  if (state() == State::Began) {
    action_(*this);
  } else if (state() == State::Failed) {
    cancelTimer();
  }
}

void UILongPressGestureRecognizer::touchesMoved(const std::vector<UITouch>& touches) {
  if (touches.empty()) return;
  location_ = touches.front().locationInWindow;
  if (state() == State::Possible) {
    // Straight-line distance from the start: a move of 6 across and 8 down is exactly 10 and still
    // holds at the default limit.
    if (std::hypot(location_.x - start_.x, location_.y - start_.y) > allowableMovement) {
      cancelTimer();
      setState(State::Failed);
    }
    return;
  }
  if (state() == State::Began || state() == State::Changed) {
    setState(State::Changed);
    action_(*this);
  }
}

void UILongPressGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches) {
  if (!touches.empty()) location_ = touches.front().locationInWindow;
  touchesDown_ = std::max(0, touchesDown_ - static_cast<int>(touches.size()));
  finish(State::Ended);
}

void UILongPressGestureRecognizer::touchesCancelled(const std::vector<UITouch>& touches) {
  touchesDown_ = std::max(0, touchesDown_ - static_cast<int>(touches.size()));
  finish(State::Cancelled);
}

// The action runs only for a press that had begun. The state returns to Possible once the last
// finger is up, so lifting the remaining fingers of an ended press does not run the action again.
void UILongPressGestureRecognizer::finish(State state) {
  cancelTimer();
  bool recognized = this->state() == State::Began || this->state() == State::Changed;
  if (recognized) {
    setState(state);
    action_(*this);
  }
  if (touchesDown_ == 0) setState(State::Possible);
}

}  // namespace zol
