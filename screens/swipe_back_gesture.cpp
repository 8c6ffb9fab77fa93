/*
 * Plays a back swipe on the visible stack by delivering made-up touches to its window.
 * parseSwipeBackRequest() checks the command; performSwipeBack() works out the whole path in
 * window coordinates, puts the touch down and leaves the rest to step(). That function schedules
 * itself once per frame, sharing one Drag, until the path is used up, then lifts or cancels the
 * touch and calls done with the result. Errors found earlier go to done at once.
 */
#include "screens/swipe_back_gesture.h"

#include <vector>

#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_view.h"
#include "screens/screens_control.h"
#include "screens/stack_gestures.h"

namespace zol {

namespace {
// The same identifier has to be used from touch down to release, since recognizers follow a touch
// by it.
constexpr int kTouchIdentifier = 7;
constexpr double kFramesPerSecond = 60;

Error requestError(const std::string& message) { return Error::make("control", 1, "swipeBack: " + message); }

// The touch of one drag, kept alive between frames.
struct Drag {
  // Declared before delivery, which is built from *window: members are initialized in this order.
  std::shared_ptr<UIWindow> window;
  UITouchDelivery delivery;
  std::vector<Point> path;  // after the first point, one per frame
  Point release;
  bool cancel = false;
  std::size_t next = 0;
  // A plain pointer into the stack, to be used only while stackView has not expired.
  StackGestures* gestures = nullptr;
  std::weak_ptr<UIView> stackView;
  bool began = false;
  std::function<void(Expected<Value>)> done;

  Drag(std::shared_ptr<UIWindow> w, std::shared_ptr<Clock> clock) : window(std::move(w)), delivery(*window, std::move(clock)) {}
};

void step(const std::shared_ptr<Drag>& drag, const std::shared_ptr<TaskRunner>& main) {
  // The stack may go while the finger is down: the touch is then cancelled.
  bool stackAlive = !drag->stackView.expired();
  // Checked on each step and never reset, so a transition seen once counts even if it is over
  // before the release.
  if (stackAlive && drag->gestures->hasTransition()) drag->began = true;
  // A path of three points takes three steps that move and a fourth that releases.
  if (drag->next < drag->path.size() && stackAlive && drag->delivery.isDown(kTouchIdentifier)) {
    (void)drag->delivery.moved(kTouchIdentifier, drag->path[drag->next++]);
    main->postDelayed([drag, main] { step(drag, main); }, CADisplayLink::kFrameInterval);
    return;
  }
  if (drag->delivery.isDown(kTouchIdentifier)) {
    if (drag->cancel || !stackAlive) {
      (void)drag->delivery.cancelled(kTouchIdentifier);
    } else {
      (void)drag->delivery.ended(kTouchIdentifier, drag->release);
    }
  }
  bool finished = stackAlive && drag->gestures->lastSwipeOutcome() == StackGestures::SwipeOutcome::Finished;
  auto done = std::move(drag->done);
  // An outcome of Finished counts only if this drag was seen to begin a transition.
  done(Value{{"began", drag->began}, {"finished", drag->began && finished}});
}
}  // namespace

Expected<SwipeBackRequest> parseSwipeBackRequest(const Value& command) {
  SwipeBackRequest request;
  auto boolean = [&](const char* key, bool& out) -> bool {
    auto found = command.find(key);
    // A missing key leaves the request's default in place; only a value of the wrong type is an
    // error.
    if (found == command.end()) return true;
    if (!found->is_boolean()) return false;
    out = found->get<bool>();
    return true;
  };
  auto number = [&](const char* key, double& out) -> bool {
    auto found = command.find(key);
    if (found == command.end()) return true;
    if (!found->is_number()) return false;
    out = found->get<double>();
    return true;
  };
  if (!boolean("edge", request.edge)) return unexpected(requestError("\"edge\" must be a boolean"));
  if (!boolean("cancel", request.cancel)) return unexpected(requestError("\"cancel\" must be a boolean"));
  if (!number("to", request.to) || request.to < 0 || request.to > 1) {
    return unexpected(requestError("\"to\" must be a fraction of the width from 0 to 1"));
  }
  if (!number("velocity", request.velocity)) return unexpected(requestError("\"velocity\" must be a number"));
  double frames = request.frames;
  // The range is tested before the cast, which is undefined for a double that does not fit an int.
  // 12.0 passes, 12.5 is refused because it casts to 12.
  if (!number("frames", frames) || frames < 1 || frames > 600 || frames != static_cast<int>(frames)) {
    return unexpected(requestError("\"frames\" must be a whole number from 1 to 600"));
  }
  request.frames = static_cast<int>(frames);
  return request;
}

void performSwipeBack(std::shared_ptr<UIWindow> window, Dispatch& dispatch, const SwipeBackRequest& request,
                      std::function<void(Expected<Value>)> done) {
  NavStackController* navigation = visibleStack(window->topPresentedViewController());
  PageStackView* stack = navigation ? navigation->stack() : nullptr;
  if (!stack) return done(unexpected(requestError("no stack is shown")));
  if (navigation->viewControllers().size() < 2) return done(unexpected(requestError("the stack has one screen")));
  if (navigation->isTransitioning()) return done(unexpected(requestError("a transition is under way")));

  UIView& stackView = stack->view();
  Point origin = convertPointFromWindow(stackView, {0, 0});
  // The window's zero point seen from the stack, negated, is the stack's origin in the window: for
  // a stack 50 points down, (0, -50) becomes (0, 50).
  Point windowOrigin{-origin.x, -origin.y};
  Size size = stackView.bounds().size;
  const PageView* top = stack->screens().empty() ? nullptr : stack->screens().back();
  bool vertical = top && top->properties().swipeDirection == SwipeDirection::Vertical;
  bool slideFromLeft = top && top->properties().customAnimationOnSwipe &&
                       (top->properties().stackAnimation == StackAnimation::SlideFromLeft ||
                        top->properties().stackAnimation == StackAnimation::IosFromLeft);
  // Right-to-left layout and a slide from the left each turn the swipe round, so both together
  // cancel out and the finger moves right again.
  double direction = stack->gestures().isRightToLeft() != slideFromLeft ? -1 : 1;
  if (vertical) direction = 1;

  Point start{size.width / 2, size.height / 2};
  // One point inside the edge, well within the strip where an edge pan accepts its touch.
  if (request.edge && !vertical) start.x = direction > 0 ? 1 : size.width - 1;
  if (request.edge && vertical) start.y = 1;
  double distance = vertical ? size.height : size.width;
  auto along = [&](double offset) {
    Point point = start;
    (vertical ? point.y : point.x) += direction * offset;
    return Point{point.x + windowOrigin.x, point.y + windowOrigin.y};
  };
  double travel = request.to * distance;
  // The last movement (one frame before the release) sets the release velocity.
  double beforeRelease = travel - request.velocity / kFramesPerSecond;
  auto drag = std::make_shared<Drag>(window, dispatch.clock());
  for (int frame = 1; frame <= request.frames; ++frame) {
    drag->path.push_back(along(beforeRelease * frame / request.frames));
  }
  drag->release = along(travel);
  drag->cancel = request.cancel;
  drag->gestures = &stack->gestures();
  drag->stackView = stackView.weak_from_this();
  drag->done = std::move(done);
  auto hit = drag->delivery.began(kTouchIdentifier, along(0));
  // The callback has been moved into the drag by now, so the error must go through drag->done.
  if (!hit) return drag->done(unexpected(hit.error()));
  auto main = dispatch.mainQueue();
  // The first move waits a frame, because a sample with the timestamp of the touch down would give
  // no velocity.
  main->postDelayed([drag, main] { step(drag, main); }, CADisplayLink::kFrameInterval);
}

}  // namespace zol
