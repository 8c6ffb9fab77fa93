#pragma once
// The script runtime's touch handler: a gesture recognizer on a surface (the root
// view, a full-window overlay layer) that turns the touches reaching it into the
// script application's touch events. Main thread only.
//
// A touch's target is the nearest view, from the hit view up, whose tag is a
// component's. Each phase goes as "onTouchStart", "onTouchMove", "onTouchEnd" or
// "onTouchCancel" to the deepest component of that chain with a handler for it, with
// {identifier, locationX, locationY (target's coordinates), pageX, pageY (window),
// target, timestamp (ms), touches (those still down), changedTouches}. A touch whose
// chain has no component is ignored. It never claims touches, so recognizers above
// its view hear them too.
//
// Every touch that got a start gets exactly one end or cancel, unless it is dropped by
// cancelTrackedTouches / detachFromView, which send the cancel themselves.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class TouchHandler final : public UIGestureRecognizer, public std::enable_shared_from_this<TouchHandler> {
 public:
  // `context` must outlive the handler.
  static std::shared_ptr<TouchHandler> create(ComponentContext& context);
  // The handler of the surface `view` lies on: the nearest one attached to `view` or
  // an ancestor (a native gesture that takes over cancels its touches); null if none.
  static TouchHandler* forView(UIView& view);

  // Attaches to `view` (moving from any previous view).
  void attachToView(UIView& view);
  // Cancels the tracked touches and leaves the view; nothing is sent afterwards.
  void detachFromView();
  // Sends "onTouchCancel" for every tracked touch and forgets them; their later
  // phases are ignored (a native gesture took them over).
  void cancelTrackedTouches();
  std::size_t trackedTouchCount() const { return touches_.size(); }

  // It hears every touch alongside native gestures; one that takes over cancels its
  // touches itself.
  bool canPrevent(const UIGestureRecognizer& /*other*/) const override { return false; }
  bool canBePreventedBy(const UIGestureRecognizer& /*other*/) const override { return false; }

  void touchesBegan(const std::vector<UITouch>& touches) override;
  void touchesMoved(const std::vector<UITouch>& touches) override;
  void touchesEnded(const std::vector<UITouch>& touches) override;
  void touchesCancelled(const std::vector<UITouch>& touches) override;

 private:
  explicit TouchHandler(ComponentContext& context) : context_(context) {}

  struct TrackedTouch {
    int identifier = 0;
    // Component tags from the target up; tags, because the views may go first.
    std::vector<int> chain;
    Point page;
    Point location;
    double timestamp = 0;
  };

  std::vector<int> componentChain(UIView* hitView) const;
  TrackedTouch* find(int identifier);
  void update(TrackedTouch& tracked, const UITouch& touch);
  // Ends `touches` with `eventName` ("touchEnd", "touchCancel").
  void finish(const std::vector<UITouch>& touches, std::string_view eventName);
  void send(std::string_view eventName, const std::vector<TrackedTouch>& changed);
  Value describe(const TrackedTouch& tracked) const;

  ComponentContext& context_;
  // In the order they began.
  std::vector<TrackedTouch> touches_;
};

}  // namespace zol
