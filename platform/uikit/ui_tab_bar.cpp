/*
 * Builds tab bar items from system kinds and describes bars, items and appearances as Values. The
 * descriptions nest: the bar asks each item, an item asks its images and its appearance, and the
 * appearance describes its normal and selected states. Unset colours, images and fonts are left
 * out, while an item's title and badge and the bar's selectedIndex are present even when there is
 * nothing to show.
 */
#include "platform/uikit/ui_tab_bar.h"

#include <algorithm>

namespace zol {

// The UITabBarItem constructor builds its symbol names from these titles, so rewording one also
// changes which images are asked for.
std::string systemItemTitle(UITabBarSystemItem item) {
  switch (item) {
    case UITabBarSystemItem::More: return "More";
    case UITabBarSystemItem::Favorites: return "Favorites";
    case UITabBarSystemItem::Featured: return "Featured";
    case UITabBarSystemItem::TopRated: return "Top Rated";
    case UITabBarSystemItem::Recents: return "Recents";
    case UITabBarSystemItem::Contacts: return "Contacts";
    case UITabBarSystemItem::History: return "History";
    case UITabBarSystemItem::Bookmarks: return "Bookmarks";
    case UITabBarSystemItem::Search: return "Search";
    case UITabBarSystemItem::Downloads: return "Downloads";
    case UITabBarSystemItem::MostRecent: return "Most Recent";
    case UITabBarSystemItem::MostViewed: return "Most Viewed";
  }
  // Reached only by a value outside the enumerators. Having no default case lets compilers warn
  // when a new enumerator is not handled.
  return "";
}

UITabBarItem::UITabBarItem(UITabBarSystemItem systemItem, int itemTag) : tag(itemTag), systemItem_(systemItem) {
  // TopRated asks for "system.Top Rated" and, when selected, "system.Top Rated.fill"; the space
  // stays in the name. The title is not set here, so describe() reports the system name under its
  // own key.
  std::string symbol = "system." + systemItemTitle(systemItem);
  image = UIImage::systemImageNamed(symbol);
  selectedImage = UIImage::systemImageNamed(symbol + ".fill");
}

namespace {
// Writes only what is set, so an uncustomised state gives an empty object, which the caller uses
// to leave that state out.
Value describeState(const UITabBarItemStateAppearance& state) {
  Value value = Value::object();
  if (state.titleTextAttributes.font) value["font"] = state.titleTextAttributes.font->describe();
  if (state.titleTextAttributes.foregroundColor) value["titleColor"] = state.titleTextAttributes.foregroundColor->hexString();
  if (state.iconColor) value["iconColor"] = state.iconColor->hexString();
  if (state.badgeBackgroundColor) value["badgeBackgroundColor"] = state.badgeBackgroundColor->hexString();
  if (state.titlePositionAdjustment != UIOffset{}) {
    value["titlePositionAdjustment"] = Value{{"horizontal", state.titlePositionAdjustment.horizontal},
                                             {"vertical", state.titlePositionAdjustment.vertical}};
  }
  return value;
}
}  // namespace

Value UITabBarAppearance::describe() const {
  Value value = Value::object();
  if (backgroundColor) value["backgroundColor"] = backgroundColor->hexString();
  // Written even without an effect, as "none", unlike the colours around it.
  value["blurEffect"] = backgroundEffect ? Value(*backgroundEffect) : Value("none");
  if (shadowColor) value["shadowColor"] = shadowColor->hexString();
  Value stacked = Value::object();
  for (auto [name, state] : {std::pair{"normal", &stackedLayoutAppearance.normal}, {"selected", &stackedLayoutAppearance.selected}}) {
    Value described = describeState(*state);
    if (!described.empty()) stacked[name] = std::move(described);
  }
  if (!stacked.empty()) value["stacked"] = std::move(stacked);
  return value;
}

Value UITabBarItem::describe() const {
  Value value = Value::object();
  value["title"] = title;
  value["badge"] = badgeValue ? Value(*badgeValue) : Value();
  if (systemItem_) value["systemItem"] = systemItemTitle(*systemItem_);
  if (image) value["image"] = image->describe();
  if (selectedImage) value["selectedImage"] = selectedImage->describe();
  if (!accessibilityIdentifier.empty()) value["accessibilityIdentifier"] = accessibilityIdentifier;
  if (!accessibilityLabel.empty()) value["accessibilityLabel"] = accessibilityLabel;
  if (standardAppearance) value["standardAppearance"] = standardAppearance->describe();
  return value;
}

bool UITabBar::containsItem(const UITabBarItem* item) const {
  // Compares addresses, so another item with the same content does not count as contained.
  return std::any_of(items_.begin(), items_.end(), [item](const auto& candidate) { return candidate.get() == item; });
}

Value UITabBar::describeDetails() const {
  Value details = Value::object();
  Value items = Value::array();
  for (const auto& item : items_) items.push_back(item->describe());
  details["items"] = std::move(items);
  auto selected = std::find(items_.begin(), items_.end(), selected_);
  // The index counts from 0, so the third item gives 2. A selection not found among the items
  // gives a default Value, not -1.
  details["selectedIndex"] = selected == items_.end() ? Value() : Value(static_cast<int>(selected - items_.begin()));
  if (tintColor) details["tintColor"] = tintColor->hexString();
  return details;
}

}  // namespace zol
