#pragma once
// UILongPressGestureRecognizer: a press held still for minimumPressDuration on the
// platform clock. Its action runs on Began, Changed and Ended (check state()).
// Main thread only; the press timer runs on UIRunLoop::main().

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch.h"
#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class UILongPressGestureRecognizer : public UIGestureRecognizer {
 public:
  using Action = std::function<void(UILongPressGestureRecognizer&)>;
  explicit UILongPressGestureRecognizer(Action action) : action_(std::move(action)) {}
  ~UILongPressGestureRecognizer() override;

  double minimumPressDuration = 0.5;
  int numberOfTouchesRequired = 1;
  double allowableMovement = 10;
  bool cancelsTouchesInView = true;
  // Recognised together with every other long-press recognizer (the delegate's
  // shouldRecognizeSimultaneously answer for them).
  bool recognizesWithOtherLongPresses = false;

  // Where the press is, in window coordinates.
  Point locationInWindow() const { return location_; }

  bool recognizesSimultaneouslyWith(const UIGestureRecognizer& other) const override;

  void touchesBegan(const std::vector<UITouch>& touches) override;
  void touchesMoved(const std::vector<UITouch>& touches) override;
  void touchesEnded(const std::vector<UITouch>& touches) override;
  void touchesCancelled(const std::vector<UITouch>& touches) override;

 protected:
  void stateWasDecided() override;

 private:
  void pressHeld();
  void finish(State state);
  void cancelTimer();

  Action action_;
  Point start_;
  Point location_;
  int touchesDown_ = 0;
  std::optional<Clock::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
