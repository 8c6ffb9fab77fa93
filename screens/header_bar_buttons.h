#pragma once
// Bar button items and menus from the header's "headerLeftBarButtonItems" /
// "headerRightBarButtonItems" dictionaries. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ui_bar_button_item.h"
#include "platform/uikit/ui_menu.h"
#include "platform/value.h"
#include "screens/image_loader.h"

namespace zol {

struct BarButtonHandlers {
  std::function<void(const std::string& buttonId)> buttonPressed;
  std::function<void(const std::string& menuId)> menuItemChosen;
  // Loads "imageSource"/"templateSource"; without one those images stay empty.
  std::shared_ptr<ImageLoader> imageLoader;
};

// `base` (the items of the header's item views) with one item per dictionary of
// `configuration` inserted at its "index" when that is below the current count and
// appended otherwise. Dictionaries without "buttonId", "menu" or "spacing" are skipped.
std::vector<UIBarButtonItemPointer> mergeBarButtonItems(std::vector<UIBarButtonItemPointer> base,
                                                        const Value& configuration, const BarButtonHandlers& handlers);

// A UIMenu from a menu dictionary (elements with "menuId" are actions, other
// dictionaries nested menus).
std::shared_ptr<UIMenu> buildHeaderMenu(const Value& dictionary, const BarButtonHandlers& handlers);

}  // namespace zol
