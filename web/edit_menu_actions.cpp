/*
 * Translates between the names an edit-menu entry goes by: its suppression name, its selector and
 * its title. One constant table serves the system side, searched by selector in suppressionName
 * and by name in systemAction, so the permission check and the offered items share one vocabulary.
 * Custom entries bypass the table and carry their key inside the action text.
 */
#include "web/edit_menu_actions.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zol::web {

namespace {
struct SystemAction {
  const char* name;  // the suppressMenuItems vocabulary
  const char* action;
  const char* title;
};

// Row order is menu order: systemSelectionActions walks the rows from top to bottom for both kinds
// of selection.
constexpr std::array<SystemAction, 13> kSystemActions{{
    {"cut", "cut:", "Cut"},
    {"copy", "copy:", "Copy"},
    {"paste", "paste:", "Paste"},
    {"delete", "delete:", "Delete"},
    {"select", "select:", "Select"},
    {"selectAll", "selectAll:", "Select All"},
    {"replace", "_promptForReplace:", "Replace…"},
    {"bold", "toggleBoldface:", "Bold"},
    {"italic", "toggleItalics:", "Italic"},
    {"underline", "toggleUnderline:", "Underline"},
    {"lookup", "_define:", "Look Up"},
    {"translate", "_translate:", "Translate"},
    {"share", "_share:", "Share…"},
}};

// Taking each byte as unsigned char keeps values above 127 within the range std::tolower accepts.
std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}
}  // namespace

std::string customAction(std::string_view key) { return std::string(kCustomActionPrefix) + std::string(key); }

std::optional<std::string> customActionKey(std::string_view action) {
  if (!action.starts_with(kCustomActionPrefix)) return std::nullopt;
  // The bare prefix gives an empty key, which is still a custom action, not none.
  return std::string(action.substr(kCustomActionPrefix.size()));
}

std::string suppressionName(std::string_view action) {
  // Look up is also known by its older selector.
  if (action == "_lookup:") return "lookup";
  for (const auto& entry : kSystemActions) {
    if (action == entry.action) return entry.name;
  }
  return std::string(action);
}

std::optional<std::string> systemAction(std::string_view name) {
  for (const auto& entry : kSystemActions) {
    if (name == entry.name) return std::string(entry.action);
  }
  return std::nullopt;
}

bool isLookupAction(std::string_view action) { return suppressionName(action) == "lookup"; }

bool systemActionAllowed(std::string_view action, bool menuItemsSet, const std::vector<std::string>& suppressed) {
  if (menuItemsSet) return false;
  // Both look-up selectors become "lookup" here, so one suppressed name blocks either.
  std::string name = suppressionName(action);
  return std::find(suppressed.begin(), suppressed.end(), name) == suppressed.end();
}

std::vector<UIMenuItem> systemSelectionActions(bool editable) {
  static const std::vector<std::string_view> kReadOnly{"copy", "selectAll", "lookup", "translate", "share"};
  std::vector<UIMenuItem> items;
  for (const auto& entry : kSystemActions) {
    if (editable || std::find(kReadOnly.begin(), kReadOnly.end(), entry.name) != kReadOnly.end())
      items.push_back(UIMenuItem{entry.title, entry.action});
  }
  return items;
}

std::string labelForKey(const std::vector<MenuItem>& items, std::string_view key) {
  for (const auto& item : items) {
    if (item.key == key) return item.label;
  }
  // Reached only when no key matches exactly: with keys "copyLink" and "copy", asking for "copy"
  // has already returned the second label. An empty key without an exact match is contained in any
  // key, so the first entry wins.
  std::string wanted = lowered(key);
  for (const auto& item : items) {
    if (lowered(item.key).find(wanted) != std::string::npos) return item.label;
  }
  return "";
}

}  // namespace zol::web
