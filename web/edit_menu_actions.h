#pragma once
// The edit-menu vocabulary of WebContentView: system edit actions and the names
// `suppressMenuItems` uses for them, custom entries as actions, and the lookup of an
// entry's label. Plain functions, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/ui_edit_menu.h"
#include "web/web_content_properties.h"

namespace zol::web {

// A custom entry's action is this prefix followed by the entry's key.
inline constexpr std::string_view kCustomActionPrefix = "_CUSTOM_SELECTOR_";

std::string customAction(std::string_view key);
// The key of a custom action; none for any other action.
std::optional<std::string> customActionKey(std::string_view action);

// The `suppressMenuItems` name of a system action ("copy:" -> "copy"); any other
// action is named by itself.
std::string suppressionName(std::string_view action);
// The system action a vocabulary name stands for; none outside the vocabulary.
std::optional<std::string> systemAction(std::string_view name);
bool isLookupAction(std::string_view action);

// Whether the view lets the inner web view perform the system action `action`.
bool systemActionAllowed(std::string_view action, bool menuItemsSet, const std::vector<std::string>& suppressed);

// The entries the system offers for a selection, in menu order: in an editable
// element or not.
std::vector<UIMenuItem> systemSelectionActions(bool editable);

// The label reported for the chosen key: the entry with exactly that key; failing
// that, the first entry whose key contains it ignoring case; failing that, empty.
std::string labelForKey(const std::vector<MenuItem>& items, std::string_view key);

}  // namespace zol::web
