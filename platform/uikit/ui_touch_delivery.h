#pragma once
// Routes a window's touches to gesture recognizers. Main thread only.
//
// A touch is hit-tested once, when it begins (UIView::hitTest, so hidden and
// non-interactive views are skipped). The recognizers that will hear it are fixed
// then: the enabled ones of the hit view and of its ancestors up to the window,
// nearest first, ending with the view of the first recognizer that claims touches.
// Every later phase goes to those recognizers; when the hit view has left the window
// by then, the touch is cancelled instead. A touch that hits nothing is tracked
// but reaches nobody.
//
// The recognizers hearing touches compete through one UIGestureArbitration: waiting
// begins are decided after every touch event.
//
// Exactly once: each recognizer that heard Began hears one Ended or Cancelled for the
// touch (see ui_gesture_recognizer.h). Touches still down when the delivery is
// destroyed are cancelled. Recognizers may change views and recognizers while they
// are called; they must not call back into the same delivery for the same touch.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/uikit/ui_gesture_arbitration.h"
#include "platform/uikit/ui_gesture_recognizer.h"
#include "platform/uikit/ui_window.h"

namespace zol {

class UITouchDelivery {
 public:
  // `window` must outlive the delivery. Timestamps not passed in come from `clock`.
  UITouchDelivery(UIWindow& window, std::shared_ptr<Clock> clock);
  ~UITouchDelivery();
  UITouchDelivery(const UITouchDelivery&) = delete;
  UITouchDelivery& operator=(const UITouchDelivery&) = delete;

  // Starts touch `identifier` at `location` (window coordinates) and returns the view
  // it hit, or null. An error when that identifier is already down.
  Expected<UIView*> began(int identifier, Point location, std::optional<double> timestamp = std::nullopt);
  // Each returns the phase actually delivered (Cancelled when the hit view left the
  // window); an error when the identifier is not down. Ended and Cancelled end it.
  Expected<UITouchPhase> moved(int identifier, Point location, std::optional<double> timestamp = std::nullopt);
  Expected<UITouchPhase> ended(int identifier, Point location, std::optional<double> timestamp = std::nullopt);
  Expected<UITouchPhase> cancelled(int identifier, std::optional<double> timestamp = std::nullopt);
  // Cancels every touch that is down.
  void cancelAll();

  bool isDown(int identifier) const { return touches_.contains(identifier); }
  std::size_t touchCount() const { return touches_.size(); }

 private:
  struct TrackedTouch {
    UITouch touch;
    std::weak_ptr<UIView> hitView;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers;
  };

  Expected<UITouchPhase> advance(int identifier, UITouchPhase phase, std::optional<Point> location,
                                 std::optional<double> timestamp);
  bool hitViewIsInWindow(const TrackedTouch& tracked) const;
  // Every recognizer hearing a touch now, nearest first, each once.
  std::vector<std::shared_ptr<UIGestureRecognizer>> participants() const;
  double timestampOr(std::optional<double> timestamp) const;
  static void deliver(const std::vector<std::weak_ptr<UIGestureRecognizer>>& recognizers, const UITouch& touch,
                      std::vector<std::weak_ptr<UIGestureRecognizer>>* keep);

  UIWindow& window_;
  std::shared_ptr<Clock> clock_;
  std::map<int, TrackedTouch> touches_;
  std::shared_ptr<UIGestureArbitration> arbitration_;
};

// The enabled recognizers a touch on `hitView` reaches, nearest first (see above).
std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersForTouch(UIView& hitView);

// `location` in window coordinates converted into `view`'s coordinates through the
// frames of the view and its ancestors (the window itself is the origin).
Point convertPointFromWindow(const UIView& view, Point location);
// The view's bounds in window coordinates.
Rect frameInWindow(const UIView& view);

// A touch timestamp: seconds on `clock`.
double touchTimestamp(const Clock& clock);

}  // namespace zol
