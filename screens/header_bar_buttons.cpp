/*
 * Builds native bar button items and menus from script dictionaries and merges them into the items
 * a header already has. mergeBarButtonItems decides what each dictionary becomes, buildButton
 * fills in a button, and buildHeaderMenu calls itself for nested menus, with buildAction for the
 * leaves. Buttons, menus and actions all get their image through resolveImage, which may deliver
 * it after the element has been returned. Taps travel back through copies of the callbacks in
 * BarButtonHandlers, so the handlers struct need not outlive the building.
 */
#include "screens/header_bar_buttons.h"

#include "screens/script_values.h"

namespace zol {

namespace {
// Sets the image named or loaded by `dictionary` through `assign` (possibly later, on
// the main queue); `assign` must hold its target weakly.
void resolveImage(const Value& dictionary, const BarButtonHandlers& handlers,
                  const std::function<void(UIImagePointer)>& assign) {
  // The first match wins: symbol name, asset name, "imageSource", then "templateSource". The two
  // names are resolved before this function returns; only the sources go through the loader.
  if (auto symbol = nonEmptyString(member(dictionary, "sfSymbolName"))) return assign(UIImage::systemImageNamed(*symbol));
  if (auto asset = nonEmptyString(member(dictionary, "xcassetName"))) return assign(UIImage::imageNamed(*asset));
  const Value* source = nullptr;
  UIImageRenderingMode mode = UIImageRenderingMode::AlwaysOriginal;
  if (member(dictionary, "imageSource").is_object()) {
    source = &member(dictionary, "imageSource");
  } else if (member(dictionary, "templateSource").is_object()) {
    source = &member(dictionary, "templateSource");
    // A template image is drawn in the tint colour, while "imageSource" keeps its own colours.
    mode = UIImageRenderingMode::AlwaysTemplate;
  }
  if (!source || !handlers.imageLoader) return;
  // Captures `assign` and `mode` by value because the callback can run after this call has
  // returned.
  handlers.imageLoader->loadImage(*source, [assign, mode](Expected<UIImagePointer> image) {
    // A failed load leaves the element without image.
    if (image && *image) assign((*image)->withRenderingMode(mode));
  });
}

// Any value other than "on" or "mixed" counts as off, a missing one included.
UIMenuElementState stateFrom(const Value& value) {
  std::string state = stringOr(value, "off");
  if (state == "on") return UIMenuElementState::On;
  if (state == "mixed") return UIMenuElementState::Mixed;
  return UIMenuElementState::Off;
}

std::shared_ptr<UIAction> buildAction(const Value& dictionary, const BarButtonHandlers& handlers) {
  auto action = std::make_shared<UIAction>();
  action->identifier = stringOr(member(dictionary, "menuId"));
  action->title = stringOr(member(dictionary, "title"));
  action->subtitle = stringOr(member(dictionary, "subtitle"));
  action->discoverabilityTitle = stringOr(member(dictionary, "discoverabilityLabel"));
  action->state = stateFrom(member(dictionary, "state"));
  action->attributes.disabled = boolOr(member(dictionary, "disabled"), false);
  action->attributes.hidden = boolOr(member(dictionary, "hidden"), false);
  action->attributes.destructive = boolOr(member(dictionary, "destructive"), false);
  action->attributes.keepsMenuPresented = boolOr(member(dictionary, "keepsMenuPresented"), false);
  // Copies the callback and takes the identifier from the picked action, so the handler refers to
  // neither `handlers` nor `dictionary`.
  action->handler = [chosen = handlers.menuItemChosen](UIAction& picked) {
    if (chosen) chosen(picked.identifier);
  };
  // The image callback holds the action weakly: a load that ends after the menu was replaced finds
  // nothing to set and does not keep the old action alive.
  std::weak_ptr<UIAction> weak = action;
  resolveImage(dictionary, handlers, [weak](UIImagePointer image) {
    if (auto target = weak.lock()) target->image = std::move(image);
  });
  return action;
}

// A family or a weight sends the font through buildFont; without either the system font is used.
UITextAttributes titleAttributes(const Value& style) {
  auto family = nonEmptyString(member(style, "fontFamily"));
  auto weight = nonEmptyString(member(style, "fontWeight"));
  double size = numberOr(member(style, "fontSize"), 0);
  UITextAttributes attributes;
  if (family || weight) {
    attributes.font = buildFont(family, size > 0 ? size : UIFont::kLabelFontSize, weight);
  } else {
    attributes.font = UIFont::systemFont(size != 0 ? size : UIFont::kLabelFontSize);
  }
  attributes.foregroundColor = colorFromValue(member(style, "color"));
  return attributes;
}

UIBarButtonItemPointer buildButton(const Value& dictionary, const BarButtonHandlers& handlers) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->title = stringOr(member(dictionary, "title"));
  if (member(dictionary, "titleStyle").is_object()) item->setTitleTextAttributes(titleAttributes(member(dictionary, "titleStyle")));
  item->tintColor = colorFromValue(member(dictionary, "tintColor"));
  item->selected = boolOr(member(dictionary, "selected"), false);
  // The script states the opposite flag, so a button without "disabled" is enabled.
  item->enabled = !boolOr(member(dictionary, "disabled"), false);
  item->width = numberOr(member(dictionary, "width"), 0);
  item->changesSelectionAsPrimaryAction = boolOr(member(dictionary, "changesSelectionAsPrimaryAction"), false);
  item->style = stringOr(member(dictionary, "variant")) == "done" ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Plain;
  item->accessibilityLabel = stringOr(member(dictionary, "accessibilityLabel"));
  item->accessibilityHint = stringOr(member(dictionary, "accessibilityHint"));
  if (member(dictionary, "menu").is_object()) item->menu = buildHeaderMenu(member(dictionary, "menu"), handlers);
  // Only a string id gives the button an identifier and a press action. A dictionary with just
  // "menu" still becomes a button, but one that reports no press of its own.
  if (auto buttonId = member(dictionary, "buttonId"); buttonId.is_string()) {
    item->buttonIdentifier = buttonId.get<std::string>();
    item->primaryAction = [pressed = handlers.buttonPressed, id = buttonId.get<std::string>()](UIBarButtonItem&) {
      if (pressed) pressed(id);
    };
  }
  std::weak_ptr<UIBarButtonItem> weak = item;
  resolveImage(dictionary, handlers, [weak](UIImagePointer image) {
    if (auto target = weak.lock()) target->image = std::move(image);
  });
  return item;
}
}  // namespace

// Children keep the order of "items". The presence of the "menuId" key, whatever its value, makes
// an element an action; any other dictionary is built as a submenu by the same function, to any
// depth. Elements that are not dictionaries are dropped.
std::shared_ptr<UIMenu> buildHeaderMenu(const Value& dictionary, const BarButtonHandlers& handlers) {
  auto menu = std::make_shared<UIMenu>();
  menu->title = stringOr(member(dictionary, "title"));
  menu->options.singleSelection = boolOr(member(dictionary, "singleSelection"), false);
  menu->options.displayAsPalette = boolOr(member(dictionary, "displayAsPalette"), false);
  menu->options.displayInline = boolOr(member(dictionary, "displayInline"), false);
  menu->options.destructive = boolOr(member(dictionary, "destructive"), false);
  if (member(dictionary, "items").is_array()) {
    for (const auto& element : member(dictionary, "items")) {
      if (!element.is_object()) continue;
      if (element.contains("menuId")) {
        menu->children.emplace_back(buildAction(element, handlers));
      } else {
        menu->children.emplace_back(buildHeaderMenu(element, handlers));
      }
    }
  }
  std::weak_ptr<UIMenu> weak = menu;
  resolveImage(dictionary, handlers, [weak](UIImagePointer image) {
    if (auto target = weak.lock()) target->image = std::move(image);
  });
  return menu;
}

std::vector<UIBarButtonItemPointer> mergeBarButtonItems(std::vector<UIBarButtonItemPointer> items,
                                                        const Value& configuration, const BarButtonHandlers& handlers) {
  if (!configuration.is_array()) return items;
  // Each index refers to the list as it stands after the earlier insertions. With items A and B, X
  // at index 1 gives A, X, B; a following Y at index 1 gives A, Y, X, B.
  for (const auto& dictionary : configuration) {
    if (!dictionary.is_object()) continue;
    UIBarButtonItemPointer item;
    if (dictionary.contains("buttonId") || dictionary.contains("menu")) {
      item = buildButton(dictionary, handlers);
    } else if (dictionary.contains("spacing")) {
      item = UIBarButtonItem::fixedSpace(numberOr(member(dictionary, "spacing"), 0));
    } else {
      continue;
    }
    const Value& index = member(dictionary, "index");
    // The range is checked before the cast, so negative and too large values never reach the
    // iterator arithmetic. A fraction is cut off: 1.7 inserts at 1. In an empty list even index 0
    // is out of range and appends.
    if (index.is_number() && index.get<double>() >= 0 && index.get<double>() < static_cast<double>(items.size())) {
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(index.get<double>()), std::move(item));
    } else {
      items.push_back(std::move(item));
    }
  }
  return items;
}

}  // namespace zol
