/*
 * Builds the special kinds of bar item, handles taps and describes items. An item's kind is not
 * stored as one value: the fixed-space flag and the custom view are tested first, and whatever has
 * neither counts as a button.
 */
#include "platform/uikit/ui_bar_button_item.h"

namespace zol {

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(std::shared_ptr<UIView> view) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->customView = std::move(view);
  return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::fixedSpace(double width) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->isFixedSpace = true;
  item->width = width;
  return item;
}

void UIBarButtonItem::setTitleTextAttributes(const UITextAttributes& attributes) {
  for (auto state : {UIControlState::Normal, UIControlState::Highlighted, UIControlState::Disabled,
                     UIControlState::Selected, UIControlState::Focused}) {
    // Replaces the whole entry, so a font set earlier is lost if the new attributes have none.
    titleTextAttributes[state] = attributes;
  }
}

bool UIBarButtonItem::tap() {
  if (!enabled || isFixedSpace || customView) return false;
  // Flipped before the action runs, so the action already sees the new selection.
  if (changesSelectionAsPrimaryAction) selected = !selected;
  if (primaryAction) {
    primaryAction(*this);
    return true;
  }
  // With only a menu, the tap counts as accepted, but opening the menu is left to the caller.
  return menu != nullptr;
}

Value UIBarButtonItem::describe() const {
  Value item = Value::object();
  if (isFixedSpace) {
    item["kind"] = "fixedSpace";
    item["width"] = width;
    return item;
  }
  if (customView) {
    item["kind"] = "customView";
    item["tag"] = customView->tag();
    return item;
  }
  item["kind"] = "button";
  if (!buttonIdentifier.empty()) item["buttonId"] = buttonIdentifier;
  item["title"] = title;
  if (image) item["image"] = image->describe();
  if (style == UIBarButtonItemStyle::Done) item["style"] = "done";
  if (tintColor) item["tintColor"] = tintColor->hexString();
  // From here on, values at their defaults are left out: an item without an "enabled" entry is
  // enabled.
  if (selected) item["selected"] = true;
  if (!enabled) item["enabled"] = false;
  if (width > 0) item["width"] = width;
  if (!accessibilityLabel.empty()) item["accessibilityLabel"] = accessibilityLabel;
  // Only the font of the normal state is described.
  if (auto normal = titleTextAttributes.find(UIControlState::Normal);
      normal != titleTextAttributes.end() && normal->second.font) {
    item["font"] = normal->second.font->describe();
  }
  if (menu) item["menu"] = menu->describe();
  return item;
}

}  // namespace zol
