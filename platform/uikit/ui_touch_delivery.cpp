/*
 * Tracks each touch from its begin to its end and passes every phase to the recognizers chosen at
 * the begin. began() hit-tests, enrolls the recognizers and stores the touch; advance() handles
 * all later phases. Both copy what they need before calling out, look the touch up again
 * afterwards because callbacks may change touches_, and let the arbitration settle last.
 */
#include "platform/uikit/ui_touch_delivery.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace zol {

namespace {
Unexpected<Error> touchError(std::string message) { return unexpected(Error::make("touch", 1, std::move(message))); }
}  // namespace

std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersForTouch(UIView& hitView) {
  std::vector<std::shared_ptr<UIGestureRecognizer>> found;
  for (UIView* view = &hitView; view; view = view->superview()) {
    bool claimed = false;
    for (const auto& recognizer : view->gestureRecognizers()) {
      if (!recognizer->isEnabled()) continue;
      found.push_back(recognizer);
      claimed = claimed || recognizer->claimsTouches();
    }
    // Checked after the whole view is done, so the other enabled recognizers on the claiming view
    // are included too.
    if (claimed) break;
  }
  return found;
}

Point convertPointFromWindow(const UIView& view, Point location) {
  // The topmost view's own frame is not subtracted. For a view at (10, 20) inside a container at
  // (0, 100), window point (15, 130) becomes (5, 10).
  for (const UIView* v = &view; v->superview(); v = v->superview()) {
    location.x -= v->frame().minX();
    location.y -= v->frame().minY();
  }
  return location;
}

Rect frameInWindow(const UIView& view) {
  // Converting the window's origin gives the view's position negated: (-10, -120) for the view at
  // (10, 120), hence the minus signs below.
  Point origin = convertPointFromWindow(view, {0, 0});
  return Rect::make(-origin.x, -origin.y, view.bounds().size.width, view.bounds().size.height);
}

double touchTimestamp(const Clock& clock) {
  return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

UITouchDelivery::UITouchDelivery(UIWindow& window, std::shared_ptr<Clock> clock)
    : window_(window),
      clock_(std::move(clock)),
      arbitration_(std::make_shared<UIGestureArbitration>([this] { return participants(); })) {}

// Runs while touches_ and arbitration_ still exist, as the cancelled touches are delivered through
// them.
UITouchDelivery::~UITouchDelivery() { cancelAll(); }

double UITouchDelivery::timestampOr(std::optional<double> timestamp) const {
  return timestamp ? *timestamp : touchTimestamp(*clock_);
}

Expected<UIView*> UITouchDelivery::began(int identifier, Point location, std::optional<double> timestamp) {
  if (isDown(identifier)) return touchError("touch " + std::to_string(identifier) + " is already down");
  TrackedTouch tracked;
  tracked.touch = UITouch{identifier, UITouchPhase::Began, location, window_.hitTest(location), timestampOr(timestamp)};
  UIView* hit = tracked.touch.view;
  if (hit) {
    // The window itself may not be owned by a shared_ptr; it outlives us anyway.
    tracked.hitView = hit->weak_from_this();
    for (auto& recognizer : recognizersForTouch(*hit)) {
      // Enrollment comes before deliver() below, so the arbitration knows the recognizer by the
      // time it hears touchesBegan.
      arbitration_->enroll(*recognizer);
      tracked.recognizers.push_back(recognizer);
    }
  }
  UITouch touch = tracked.touch;
  auto recognizers = tracked.recognizers;
  // Stored before delivery, so isDown() and participants() already count this touch during the
  // callbacks.
  touches_.emplace(identifier, std::move(tracked));
  std::vector<std::weak_ptr<UIGestureRecognizer>> kept;
  deliver(recognizers, touch, &kept);
  // A callback may have cancelled the touch, so its entry is looked up again instead of held by
  // reference.
  if (auto found = touches_.find(identifier); found != touches_.end()) found->second.recognizers = std::move(kept);
  arbitration_->settle();
  return hit;
}

Expected<UITouchPhase> UITouchDelivery::moved(int identifier, Point location, std::optional<double> timestamp) {
  return advance(identifier, UITouchPhase::Moved, location, timestamp);
}

Expected<UITouchPhase> UITouchDelivery::ended(int identifier, Point location, std::optional<double> timestamp) {
  return advance(identifier, UITouchPhase::Ended, location, timestamp);
}

Expected<UITouchPhase> UITouchDelivery::cancelled(int identifier, std::optional<double> timestamp) {
  // A cancellation brings no location; the touch keeps its last one.
  return advance(identifier, UITouchPhase::Cancelled, std::nullopt, timestamp);
}

// Takes the first touch anew each round rather than iterating, since callbacks may change the map.
// Each call erases its touch before delivering, so the loop moves forward.
void UITouchDelivery::cancelAll() {
  while (!touches_.empty()) (void)cancelled(touches_.begin()->first);
}

bool UITouchDelivery::hitViewIsInWindow(const TrackedTouch& tracked) const {
  UIView* view = tracked.touch.view;
  if (!view) return true;  // a touch that hit nothing has nothing to lose
  // The window is recognized by address, because its weak pointer may be empty even while it
  // lives.
  if (view == &window_) return true;
  // The expiry test must come first: it keeps a destroyed view from being dereferenced.
  return !tracked.hitView.expired() && view->window() == &window_;
}

Expected<UITouchPhase> UITouchDelivery::advance(int identifier, UITouchPhase phase, std::optional<Point> location,
                                                std::optional<double> timestamp) {
  auto found = touches_.find(identifier);
  if (found == touches_.end()) return touchError("touch " + std::to_string(identifier) + " is not down");
  TrackedTouch& tracked = found->second;
  if (!hitViewIsInWindow(tracked)) {
    // Replaces whatever phase was asked for, so a touch lifted after its view left the window is
    // reported as Cancelled, not Ended.
    phase = UITouchPhase::Cancelled;
    // A destroyed view must not reach recognizers as a dangling pointer; one merely taken out of
    // the window stays set.
    if (tracked.hitView.expired() && tracked.touch.view != &window_) tracked.touch.view = nullptr;
  }
  tracked.touch.phase = phase;
  if (location) tracked.touch.locationInWindow = *location;
  tracked.touch.timestamp = timestampOr(timestamp);
  // Copied because erasing a finished touch below ends the life of what `tracked` refers to.
  UITouch touch = tracked.touch;
  auto recognizers = tracked.recognizers;
  bool finished = phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled;
  // Forget a finishing touch first so that its identifier may begin again from a callback.
  if (finished) touches_.erase(found);
  std::vector<std::weak_ptr<UIGestureRecognizer>> kept;
  deliver(recognizers, touch, finished ? nullptr : &kept);
  if (!finished) {
    if (auto again = touches_.find(identifier); again != touches_.end()) again->second.recognizers = std::move(kept);
  }
  arbitration_->settle();
  return phase;
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouchDelivery::participants() const {
  std::vector<std::shared_ptr<UIGestureRecognizer>> found;
  for (const auto& [identifier, tracked] : touches_) {
    for (const auto& weak : tracked.recognizers) {
      auto recognizer = weak.lock();
      // One recognizer may follow several touches; it is listed at its first appearance, in order
      // of touch identifier.
      if (recognizer && std::find(found.begin(), found.end(), recognizer) == found.end()) found.push_back(recognizer);
    }
  }
  return found;
}

// Recognizers are held weakly, so one destroyed since the begin is skipped. Those that stay with
// the touch are collected in `keep`, which is null when the touch is finishing.
void UITouchDelivery::deliver(const std::vector<std::weak_ptr<UIGestureRecognizer>>& recognizers,
                              const UITouch& touch, std::vector<std::weak_ptr<UIGestureRecognizer>>* keep) {
  for (const auto& weak : recognizers) {
    auto recognizer = weak.lock();
    if (!recognizer) continue;
    std::vector<UITouch> touches{touch};
    // A recognizer switched off or taken away mid-touch is told the touch is over.
    if (touch.phase != UITouchPhase::Began && (!recognizer->isEnabled() || !recognizer->view())) {
      touches.front().phase = UITouchPhase::Cancelled;
      recognizer->touchesCancelled(touches);
      // Skips `keep`, so this recognizer hears nothing further of the touch and gets no second
      // ending.
      continue;
    }
    switch (touch.phase) {
      case UITouchPhase::Began: recognizer->touchesBegan(touches); break;
      case UITouchPhase::Moved: recognizer->touchesMoved(touches); break;
      case UITouchPhase::Ended: recognizer->touchesEnded(touches); break;
      case UITouchPhase::Cancelled: recognizer->touchesCancelled(touches); break;
    }
    if (keep) keep->push_back(weak);
  }
}

}  // namespace zol
