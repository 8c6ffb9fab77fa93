// Device control: "touch", a finger on the window. A tap at a point or a drag along
// a path goes through hit testing and gesture recognizers as a real touch would.

#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_window.h"

namespace zol {

namespace {
constexpr int kTouchIdentifier = 1;

Expected<Point> pointFrom(const Value& x, const Value& y, const std::string& what) {
  if (!x.is_number() || !y.is_number()) return controlError("touch: " + what + " must be numbers");
  return Point{x.get<double>(), y.get<double>()};
}

// The points of the gesture: {"x","y"} for a tap (pressed and lifted in place) or
// {"path": [[x,y],...]} for a drag.
Expected<std::vector<Point>> gesturePoints(const Value& command) {
  bool hasPoint = command.contains("x") || command.contains("y");
  bool hasPath = command.contains("path");
  if (hasPoint == hasPath) return controlError("touch: give either \"x\" and \"y\" or \"path\"");
  if (hasPoint) {
    if (!command.contains("x") || !command.contains("y")) return controlError("touch: give both \"x\" and \"y\"");
    auto point = pointFrom(command["x"], command["y"], "\"x\" and \"y\"");
    if (!point) return unexpected(point.error());
    return std::vector<Point>{*point, *point};
  }
  const Value& path = command["path"];
  if (!path.is_array() || path.empty()) return controlError("touch: \"path\" must be a non-empty list of [x, y] points");
  std::vector<Point> points;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const Value& entry = path[i];
    std::string what = "\"path\"[" + std::to_string(i) + "]";
    if (!entry.is_array() || entry.size() != 2) return controlError("touch: " + what + " must be an [x, y] pair");
    auto point = pointFrom(entry[0], entry[1], what);
    if (!point) return unexpected(point.error());
    points.push_back(*point);
  }
  if (points.size() == 1) points.push_back(points.front());
  return points;
}

std::string describePoint(Point point) {
  auto number = [](double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  };
  return "(" + number(point.x) + ", " + number(point.y) + ")";
}

// The deepest tagged view at or above `view`, as the script application knows it.
Value taggedAncestor(UIView* view) {
  for (; view; view = view->superview()) {
    if (view->tag() != 0) return view->tag();
  }
  return nullptr;
}

void handleTouch(const Value& command, ControlContext& context, ControlReply reply) {
  auto window = context.application.delegate().window();
  if (!window) return reply(controlError("touch: the application has no window"));
  if (window->isHidden()) return reply(controlError("touch: the window is not visible"));
  auto points = gesturePoints(command);
  if (!points) return reply(unexpected(points.error()));
  // Checked up front so that a bad point never leaves half a gesture behind.
  for (Point point : *points) {
    if (!window->bounds().contains(point)) {
      return reply(controlError("touch: point " + describePoint(point) + " lies outside the window " +
                                describePoint(Point{window->bounds().size.width, window->bounds().size.height})));
    }
  }
  UITouchDelivery delivery(*window, context.environment.dispatch.clock());
  auto hit = delivery.began(kTouchIdentifier, points->front());
  if (!hit) return reply(unexpected(hit.error()));
  Value hitTag = taggedAncestor(*hit);
  for (std::size_t i = 1; i + 1 < points->size() && delivery.isDown(kTouchIdentifier); ++i) {
    (void)delivery.moved(kTouchIdentifier, (*points)[i]);
  }
  if (delivery.isDown(kTouchIdentifier)) (void)delivery.ended(kTouchIdentifier, points->back());
  reply(Value{{"hitTag", hitTag}});
}
}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(screensTouch, "touch",
                             "{\"x\": n, \"y\": n} taps, {\"path\": [[x, y], ...]} drags a finger across the window",
                             handleTouch);

}  // namespace zol
