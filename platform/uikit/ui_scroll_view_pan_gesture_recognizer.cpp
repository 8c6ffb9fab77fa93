/*
 * Follows one finger by its identifier and turns its movement into content offsets. The first real
 * movement either fails the recognizer or asks to begin; the answer may come at once or later
 * through stateWasDecided. Both ways lead to startDragging, which records the offset that
 * followFinger measures from, and finish closes the drag. touch_ is -1 while no finger is
 * followed.
 */
#include "platform/uikit/ui_scroll_view_pan_gesture_recognizer.h"

#include <cmath>
#include <memory>

#include "platform/uikit/ui_scroll_view.h"

namespace zol {

bool isScrollViewPan(const UIGestureRecognizer& recognizer) {
  return dynamic_cast<const UIScrollViewPanGestureRecognizer*>(&recognizer) != nullptr;
}

UIScrollView* UIScrollViewPanGestureRecognizer::scrollView() const { return dynamic_cast<UIScrollView*>(view()); }

const UITouch* UIScrollViewPanGestureRecognizer::followed(const std::vector<UITouch>& touches) const {
  for (const auto& touch : touches) {
    if (touch.identifier == touch_) return &touch;
  }
  return nullptr;
}

void UIScrollViewPanGestureRecognizer::touchesBegan(const std::vector<UITouch>& touches) {
  // Further fingers are ignored while one is followed, so the content does not jump between them.
  if (touch_ != -1 || touches.empty()) return;
  setState(State::Possible);
  UIScrollView* scroll = scrollView();
  if (!scroll || !scroll->isScrollEnabled()) {
    setState(State::Failed);
    return;
  }
  touch_ = touches.front().identifier;
  start_ = current_ = touches.front().locationInWindow;
}

bool UIScrollViewPanGestureRecognizer::mayScrollAlongMainAxis(const UIScrollView& scrollView) const {
  Point move = translation();
  // A tie counts as horizontal, the same rule that sets horizontalLock_.
  bool horizontal = std::abs(move.x) >= std::abs(move.y);
  Point minimum = scrollView.minimumContentOffset();
  Point maximum = scrollView.maximumContentOffset();
  return horizontal ? maximum.x > minimum.x : maximum.y > minimum.y;
}

void UIScrollViewPanGestureRecognizer::touchesMoved(const std::vector<UITouch>& touches) {
  const UITouch* touch = followed(touches);
  UIScrollView* scroll = scrollView();
  if (!touch || !scroll) return;
  // Delegate calls made during the drag may release the scroll view, so it is held until this
  // method returns.
  auto keep = scroll->shared_from_this();
  current_ = touch->locationInWindow;
  if (state() == State::Possible) {
    // Without movement there is no main axis to judge yet.
    if (current_ == start_) return;
    if (!mayScrollAlongMainAxis(*scroll)) {
      setState(State::Failed);
      touch_ = -1;
      return;
    }
    // Fixed for the whole drag: a first move of (8, 3) locks it horizontal, and with directional
    // lock on, later vertical movement is dropped.
    horizontalLock_ = std::abs(translation().x) >= std::abs(translation().y);
    State answer = requestBegin();
    if (answer == State::Began) startDragging(*scroll);
    if (answer == State::Failed) touch_ = -1;
    return;
  }
  if (!isRecognizing()) return;
  setState(State::Changed);
  followFinger(*scroll);
}

void UIScrollViewPanGestureRecognizer::startDragging(UIScrollView& scrollView) {
  startOffset_ = scrollView.contentOffset();
  scrollView.beginDragging();
  followFinger(scrollView);
}

void UIScrollViewPanGestureRecognizer::followFinger(UIScrollView& scrollView) {
  Point move = translation();
  if (scrollView.isDirectionalLockEnabled()) (horizontalLock_ ? move.y : move.x) = 0;
  // An axis the content does not outgrow stays put.
  Point minimum = scrollView.minimumContentOffset();
  Point maximum = scrollView.maximumContentOffset();
  if (maximum.x <= minimum.x) move.x = 0;
  if (maximum.y <= minimum.y) move.y = 0;
  // The content follows the finger, so the offset moves the other way: from a start offset of 100,
  // a finger 30 points up (move.y = -30) gives 130. Measuring from the start keeps steps from
  // adding up errors.
  scrollView.dragTo(Point{startOffset_.x - move.x, startOffset_.y - move.y});
}

void UIScrollViewPanGestureRecognizer::stateWasDecided() {
  if (state() == State::Failed) {
    touch_ = -1;
    return;
  }
  UIScrollView* scroll = scrollView();
  if (state() != State::Began || !scroll) return;
  auto keep = scroll->shared_from_this();
  // touchesMoved kept current_ up to date while the answer was pending, so the first step covers
  // all movement since the touch went down.
  startDragging(*scroll);
}

void UIScrollViewPanGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches) {
  if (followed(touches)) finish(State::Ended);
}

void UIScrollViewPanGestureRecognizer::touchesCancelled(const std::vector<UITouch>& touches) {
  if (followed(touches)) finish(State::Cancelled);
}

void UIScrollViewPanGestureRecognizer::finish(State state) {
  touch_ = -1;
  UIScrollView* scroll = scrollView();
  if (!isRecognizing() || !scroll) {
    // A touch that never became a drag fails; a running one whose scroll view is gone is
    // cancelled. Neither has a drag to end on a view.
    setState(isRecognizing() ? State::Cancelled : State::Failed);
    return;
  }
  auto keep = scroll->shared_from_this();
  setState(state);
  scroll->endDragging();
}

}  // namespace zol
