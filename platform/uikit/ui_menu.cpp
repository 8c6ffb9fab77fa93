/*
 * Searches, runs and describes a menu tree whose children are either actions or submenus.
 * findAction and describe walk the tree by recursion, and the "menuId" that describe writes is the
 * identifier findAction looks for. choose needs no menu, just the action.
 */
#include "platform/uikit/ui_menu.h"

namespace zol {

namespace {
const char* stateName(UIMenuElementState state) {
  switch (state) {
    case UIMenuElementState::On: return "on";
    case UIMenuElementState::Mixed: return "mixed";
    case UIMenuElementState::Off: break;
  }
  return "off";
}
}  // namespace

// A submenu is searched to its end before the next sibling, and the first match wins when
// identifiers repeat. Disabled and hidden actions are found too; choose is what refuses them. The
// menu keeps ownership of the result.
UIAction* UIMenu::findAction(std::string_view identifier) {
  for (auto& child : children) {
    if (auto* action = std::get_if<std::shared_ptr<UIAction>>(&child)) {
      if ((*action)->identifier == identifier) return action->get();
    } else if (auto* found = std::get<std::shared_ptr<UIMenu>>(child)->findAction(identifier)) {
      return found;
    }
  }
  return nullptr;
}

bool UIMenu::choose(UIAction& action, bool& keepsOpen) {
  // Set before the check, so a refused choice also reports false.
  keepsOpen = false;
  if (action.attributes.disabled || action.attributes.hidden) return false;
  // UIMenuElementAttributesKeepsMenuPresented exists from iOS 16; the model follows
  // the newest system, the caller decides for older ones.
  keepsOpen = action.attributes.keepsMenuPresented;
  // keepsOpen is already read, so a handler that changes its action cannot alter the answer. An
  // action without a handler still counts as chosen.
  if (action.handler) action.handler(action);
  return true;
}

Value UIMenu::describe() const {
  Value menu = Value::object();
  menu["title"] = title;
  if (image) menu["image"] = image->describe();
  Value items = Value::array();
  for (const auto& child : children) {
    if (const auto* action = std::get_if<std::shared_ptr<UIAction>>(&child)) {
      const UIAction& a = **action;
      Value item = Value::object();
      item["menuId"] = a.identifier;
      item["title"] = a.title;
      item["state"] = stateName(a.state);
      // Optional keys are written only when they apply; a missing key means empty or false.
      if (!a.subtitle.empty()) item["subtitle"] = a.subtitle;
      if (a.image) item["image"] = a.image->describe();
      if (a.attributes.disabled) item["disabled"] = true;
      if (a.attributes.hidden) item["hidden"] = true;
      if (a.attributes.destructive) item["destructive"] = true;
      items.push_back(std::move(item));
    } else {
      items.push_back(std::get<std::shared_ptr<UIMenu>>(child)->describe());
    }
  }
  menu["items"] = std::move(items);
  if (options.singleSelection) menu["singleSelection"] = true;
  if (options.displayInline) menu["displayInline"] = true;
  if (options.displayAsPalette) menu["displayAsPalette"] = true;
  if (options.destructive) menu["destructive"] = true;
  return menu;
}

}  // namespace zol
