/*
 * Carries script props to native views and events back to the script. updateProps merges the
 * incoming set into props_, passes each changed prop to applyProperty, then reports the changed
 * names together. hasEventHandler and emitEvent both build the prop name with eventHandlerName, so
 * the handler looked up is the one dispatched to.
 */
#include "platform/script/component_view.h"

#include <algorithm>
#include <cctype>

#include "platform/log.h"

namespace zol {

std::string eventHandlerName(std::string_view eventName) {
  std::string name = "on";
  name += eventName;
  // Index 2 is the first letter after "on"; an empty event name stays "on". The unsigned char cast
  // is needed because toupper is undefined for negative values.
  if (name.size() > 2) name[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[2])));
  return name;
}

void ComponentView::updateProps(const Value& props) {
  if (!props.is_object()) return;
  std::vector<std::string> changed;
  for (const auto& [name, value] : props.items()) {
    auto previous = props_.find(name);
    // A prop not stored before counts as changed even when it is null.
    bool differs = previous == props_.end() || *previous != value;
    if (!differs) continue;
    props_[name] = value;
    changed.push_back(name);
  }
  // Runs after all changes are stored, so an override that reads props() sees the complete new
  // set.
  for (const auto& name : changed) applyProperty(name, props_[name]);
  if (!changed.empty()) propsDidUpdate(changed);
}

bool ComponentView::hasEventHandler(std::string_view eventName) const {
  auto handler = props_.find(eventHandlerName(eventName));
  // Null and false mean no handler; other values, such as true, count as one.
  return handler != props_.end() && !handler->is_null() && *handler != false;
}

void ComponentView::mountChild(ComponentView& child, std::size_t index) {
  view().insertSubview(child.viewPointer(), index);
}

void ComponentView::unmountChild(ComponentView& child, std::size_t /*index*/) {
  // A child that already sits under another superview is left there.
  if (child.view().superview() == &view()) child.view().removeFromSuperview();
}

void ComponentView::handleCommand(std::string_view command, const ValueList& /*arguments*/) {
  log::error("UIManager", "View " + view().className() + " (tag " + std::to_string(tag_) +
                              ") has no command \"" + std::string(command) + "\"");
}

void ComponentView::updateLayout(Rect frame) { view().setFrame(frame); }

void ComponentView::emitEvent(std::string_view eventName, Value payload) {
  context_.dispatchEvent(tag_, eventHandlerName(eventName), std::move(payload));
}

namespace {
// Lets one view class report whatever class name it was given, which handleCommand prints in its
// error.
class NamedView : public UIView {
 public:
  explicit NamedView(std::string className) : className_(std::move(className)) {}
  std::string className() const override { return className_; }

 private:
  std::string className_;
};
}  // namespace

PlainComponentView::PlainComponentView(ComponentContext& context, int tag, std::string className)
    : ComponentView(context, tag), view_(std::make_shared<NamedView>(std::move(className))) {
  view_->setTag(tag);
}

void PlainComponentView::applyProperty(std::string_view name, const Value& value) {
  if (name == "backgroundColor") {
    view_->setBackgroundColor(UIColor::fromScriptValue(value));
  } else if (name == "opacity") {
    // An opacity of 1.5 becomes 1 and -0.2 becomes 0; null or a non-number restores full opacity.
    view_->setAlpha(value.is_number() ? std::clamp(value.get<double>(), 0.0, 1.0) : 1.0);
  } else if (name == "borderRadius") {
    view_->setCornerRadius(value.is_number() ? value.get<double>() : 0.0);
  } else if (name == "overflow") {
    // Values other than "hidden", null included, turn clipping off.
    view_->setClipsToBounds(value.is_string() && value.get<std::string>() == "hidden");
  }
}

}  // namespace zol
