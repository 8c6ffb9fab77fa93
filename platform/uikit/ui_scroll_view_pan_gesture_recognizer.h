#pragma once
// The pan recognizer every UIScrollView carries: a finger dragging the content. Main
// thread only.
//
// It follows the first touch down on the scroll view. At that touch's first movement
// it asks to begin (ui_gesture_arbitration.h) when the scroll view may scroll along
// the movement's main axis (its content outgrows its bounds there), and fails
// otherwise; it begins at once rather than after UIKit's few points of slop, as the
// model's other pans do. Under way it drags the content by the finger's translation
// since the touch went down; lifting or cancelling the touch ends the drag.

#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class UIScrollView;

class UIScrollViewPanGestureRecognizer final : public UIGestureRecognizer {
 public:
  // The scroll view it is attached to; null when detached.
  UIScrollView* scrollView() const;
  // The finger's movement since the touch went down, in window points.
  Point translation() const { return {current_.x - start_.x, current_.y - start_.y}; }

  void touchesBegan(const std::vector<UITouch>& touches) override;
  void touchesMoved(const std::vector<UITouch>& touches) override;
  void touchesEnded(const std::vector<UITouch>& touches) override;
  void touchesCancelled(const std::vector<UITouch>& touches) override;

 protected:
  void stateWasDecided() override;

 private:
  const UITouch* followed(const std::vector<UITouch>& touches) const;
  bool mayScrollAlongMainAxis(const UIScrollView& scrollView) const;
  void startDragging(UIScrollView& scrollView);
  void followFinger(UIScrollView& scrollView);
  void finish(State state);

  int touch_ = -1;
  Point start_;
  Point current_;
  Point startOffset_;
  bool horizontalLock_ = false;
};

// Whether `recognizer` is a scroll view's own pan.
bool isScrollViewPan(const UIGestureRecognizer& recognizer);

}  // namespace zol
