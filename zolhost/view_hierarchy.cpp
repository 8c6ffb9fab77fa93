/*
 * Turns a window into JSON by walking two separate trees depth first, the views from the window
 * itself and the controllers from its root controller. Nothing is cached, so each call reads the
 * state of that moment.
 */
#include "zolhost/view_hierarchy.h"

namespace zol {
namespace {

Value describeFrame(const Rect& frame) {
  return Value{{"x", frame.origin.x}, {"y", frame.origin.y}, {"width", frame.size.width}, {"height", frame.size.height}};
}

// Null and {} count as nothing; an empty array, 0 or false would still be written out.
bool hasContent(const Value& details) { return !details.is_null() && !(details.is_object() && details.empty()); }

}  // namespace

Value describeView(const UIView& view) {
  Value node = Value::object();
  node["className"] = view.className();
  node["tag"] = view.tag();
  node["frame"] = describeFrame(view.frame());
  node["hidden"] = view.isHidden();
  Value details = view.describeDetails();
  if (hasContent(details)) node["details"] = std::move(details);
  Value subviews = Value::array();
  // Hidden views are walked too, told apart only by their flag.
  for (const auto& subview : view.subviews()) subviews.push_back(describeView(*subview));
  node["subviews"] = std::move(subviews);
  return node;
}

Value describeViewController(const UIViewController& controller) {
  Value node = Value::object();
  node["className"] = controller.className();
  node["details"] = controller.describeDetails();
  Value children = Value::array();
  for (const auto& child : controller.childViewControllers()) children.push_back(describeViewController(*child));
  node["children"] = std::move(children);
  const UIViewController* presented = controller.presentedViewController();
  // Presentation nests: if A presents B and B presents C, C is found under A's
  // presented.presented.
  node["presented"] = presented ? describeViewController(*presented) : Value(nullptr);
  return node;
}

Value describeWindow(const UIWindow* window) {
  if (!window) return Value{{"window", nullptr}, {"viewControllers", nullptr}};
  const UIViewController* root = window->rootViewController();
  Value answer = Value::object();
  answer["window"] = describeView(*window);
  // Added here because describeView sees only a UIView; it sits beside className in the window's
  // node.
  answer["window"]["key"] = window->isKeyWindow();
  answer["viewControllers"] = root ? describeViewController(*root) : Value(nullptr);
  return answer;
}

}  // namespace zol
