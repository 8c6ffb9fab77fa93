/*
 * Follows touches on the view it is attached to and reports them as touch events to components.
 * When a touch begins, the chain of components from the hit view outwards is fixed and stored with
 * it in touches_; moves, ends and cancels look the touch up there by identifier and ignore ones
 * they don't find. For each changed touch, send then picks a receiver from the chain.
 */
#include "platform/script/touch_handler.h"

#include <algorithm>

#include "platform/uikit/ui_touch_delivery.h"

namespace zol {

std::shared_ptr<TouchHandler> TouchHandler::create(ComponentContext& context) {
  return std::shared_ptr<TouchHandler>(new TouchHandler(context));
}

TouchHandler* TouchHandler::forView(UIView& view) {
  for (UIView* candidate = &view; candidate; candidate = candidate->superview()) {
    for (const auto& recognizer : candidate->gestureRecognizers()) {
      if (auto* handler = dynamic_cast<TouchHandler*>(recognizer.get())) return handler;
    }
  }
  return nullptr;
}

void TouchHandler::attachToView(UIView& view) {
  if (this->view() == &view) return;
  // Touches that began on the previous surface cannot be followed from the new one.
  cancelTrackedTouches();
  view.addGestureRecognizer(shared_from_this());
}

void TouchHandler::detachFromView() {
  cancelTrackedTouches();
  if (UIView* attached = view()) attached->removeGestureRecognizer(*this);
}

void TouchHandler::cancelTrackedTouches() {
  if (touches_.empty()) return;
  double now = touchTimestamp(*context_.environment().dispatch.clock()) * 1000;
  // Each touch leaves the list before its event goes out, so the event's touches names only those
  // still down, and the loop looks at the list afresh after each send.
  while (!touches_.empty()) {
    TrackedTouch dropped = touches_.front();
    touches_.erase(touches_.begin());
    dropped.timestamp = now;
    send("touchCancel", {dropped});
  }
}

void TouchHandler::touchesBegan(const std::vector<UITouch>& touches) {
  std::vector<TrackedTouch> started;
  for (const auto& touch : touches) {
    if (find(touch.identifier)) continue;
    TrackedTouch tracked{touch.identifier, componentChain(touch.view), {}, {}, 0};
    // A touch that hits no component is not tracked, so its later moves and end are ignored too.
    // This also keeps chain.front() valid elsewhere.
    if (tracked.chain.empty()) continue;
    update(tracked, touch);
    touches_.push_back(tracked);
    started.push_back(tracked);
  }
  send("touchStart", started);
}

void TouchHandler::touchesMoved(const std::vector<UITouch>& touches) {
  std::vector<TrackedTouch> changed;
  for (const auto& touch : touches) {
    if (TrackedTouch* tracked = find(touch.identifier)) {
      update(*tracked, touch);
      changed.push_back(*tracked);
    }
  }
  send("touchMove", changed);
}

void TouchHandler::touchesEnded(const std::vector<UITouch>& touches) { finish(touches, "touchEnd"); }

void TouchHandler::touchesCancelled(const std::vector<UITouch>& touches) { finish(touches, "touchCancel"); }

void TouchHandler::finish(const std::vector<UITouch>& touches, std::string_view eventName) {
  std::vector<TrackedTouch> finished;
  for (const auto& touch : touches) {
    if (TrackedTouch* tracked = find(touch.identifier)) {
      update(*tracked, touch);
      // The copy must come before the erase, which leaves tracked dangling. With 1 and 2 down and
      // 1 ending, touches holds only 2 and changedTouches holds 1.
      finished.push_back(*tracked);
      std::erase_if(touches_, [&](const TrackedTouch& t) { return t.identifier == touch.identifier; });
    }
  }
  send(eventName, finished);
}

// Innermost first, so the front is the target. View tags 7, 0, 7, 3 going up give [7, 3]: views
// without a component are passed over, and a repeated tag counts once.
std::vector<int> TouchHandler::componentChain(UIView* hitView) const {
  std::vector<int> chain;
  for (UIView* view = hitView; view; view = view->superview()) {
    int tag = view->tag();
    if (tag == 0 || !context_.componentForTag(tag)) continue;
    if (std::find(chain.begin(), chain.end(), tag) == chain.end()) chain.push_back(tag);
  }
  return chain;
}

// The pointer goes into a vector, so adding or erasing a touch can invalidate it.
TouchHandler::TrackedTouch* TouchHandler::find(int identifier) {
  auto found = std::find_if(touches_.begin(), touches_.end(),
                            [&](const TrackedTouch& t) { return t.identifier == identifier; });
  return found == touches_.end() ? nullptr : &*found;
}

void TouchHandler::update(TrackedTouch& tracked, const UITouch& touch) {
  tracked.page = touch.locationInWindow;
  tracked.timestamp = touch.timestamp * 1000;
  // A target that left the window keeps the last location it had.
  ComponentView* target = context_.componentForTag(tracked.chain.front());
  if (target && target->view().window()) tracked.location = convertPointFromWindow(target->view(), tracked.page);
}

void TouchHandler::send(std::string_view eventName, const std::vector<TrackedTouch>& changed) {
  for (const auto& touch : changed) {
    // Components are looked up anew for each event because one may have been deleted since the
    // touch began. With chain [7, 3] and a handler only on 3, the event goes to 3 while target
    // still says 7.
    auto receiver = std::find_if(touch.chain.begin(), touch.chain.end(), [&](int tag) {
      ComponentView* component = context_.componentForTag(tag);
      return component && component->hasEventHandler(eventName);
    });
    if (receiver == touch.chain.end()) continue;
    Value payload = describe(touch);
    Value active = Value::array();
    for (const auto& down : touches_) active.push_back(describe(down));
    payload["touches"] = std::move(active);
    payload["changedTouches"] = Value::array({describe(touch)});
    context_.dispatchEvent(*receiver, eventHandlerName(eventName), std::move(payload));
  }
}

Value TouchHandler::describe(const TrackedTouch& tracked) const {
  return Value{{"identifier", tracked.identifier},   {"locationX", tracked.location.x},
               {"locationY", tracked.location.y},    {"pageX", tracked.page.x},
               {"pageY", tracked.page.y},            {"target", tracked.chain.front()},
               {"timestamp", tracked.timestamp}};
}

}  // namespace zol
