/*
 * Plain state for a tab bar: items with their titles, images and appearances, and the view that
 * holds them. The bar keeps its items and its selected item as two separate shared pointers' worth
 * of state and does not check one against the other, so whoever sets the items must also set a
 * matching selection. Layout here places nothing and is only counted.
 */
#pragma once
// UITabBar, UITabBarItem and UITabBarAppearance of the headless UIKit model.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ui_bar_appearance.h"
#include "platform/uikit/ui_bar_button_item.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit/ui_status_bar.h"
#include "platform/uikit/ui_view.h"

namespace zol {

enum class UITabBarSystemItem {
  More, Favorites, Featured, TopRated, Recents, Contacts, History, Bookmarks, Search, Downloads, MostRecent, MostViewed
};

struct UIOffset {
  double horizontal = 0;
  double vertical = 0;
  friend bool operator==(const UIOffset&, const UIOffset&) = default;
};

struct UITabBarItemStateAppearance {
  UITextAttributes titleTextAttributes;
  std::optional<UIColor> badgeBackgroundColor;
  std::optional<UIColor> iconColor;
  UIOffset titlePositionAdjustment;
};

struct UITabBarItemAppearance {
  UITabBarItemStateAppearance normal, selected, focused, disabled;
};

// A default-built appearance has a blur and a shadow colour but no background colour. Resetting an
// optional is the way to say "none" for that part.
struct UITabBarAppearance {
  std::optional<UIColor> backgroundColor;
  std::optional<UIBlurEffectStyleName> backgroundEffect = UIBlurEffectStyleName("systemChromeMaterial");
  std::optional<UIColor> shadowColor = UINavigationBarAppearance::kDefaultShadowColor;
  UITabBarItemAppearance stackedLayoutAppearance, inlineLayoutAppearance, compactInlineLayoutAppearance;
  Value describe() const;
};

class UITabBarItem {
 public:
  UITabBarItem() = default;
  // initWithTabBarSystemItem:tag: the system's own title and images.
  UITabBarItem(UITabBarSystemItem systemItem, int tag);
  // Items are shared by pointer between the list and the selection; a copy would be a separate
  // item that later edits do not reach.
  UITabBarItem(const UITabBarItem&) = delete;
  UITabBarItem& operator=(const UITabBarItem&) = delete;

  std::optional<UITabBarSystemItem> systemItem() const { return systemItem_; }
  std::string title;
  std::optional<std::string> badgeValue;
  UIImagePointer image;
  UIImagePointer selectedImage;
  std::optional<UITabBarAppearance> standardAppearance;
  std::optional<UITabBarAppearance> scrollEdgeAppearance;
  std::string accessibilityIdentifier;
  std::string accessibilityLabel;
  int tag = 0;

  Value describe() const;

 private:
  std::optional<UITabBarSystemItem> systemItem_;
};

// The UIKit title of a system item ("Search", "Most Recent", ...).
std::string systemItemTitle(UITabBarSystemItem item);

class UITabBar : public UIView {
 public:
  // The height without the window's bottom inset, which the controller adds: with an inset of 34
  // the bar is 49 + 34 = 83 high.
  static constexpr double kHeight = 49;
  std::string className() const override { return "UITabBar"; }
  Value describeDetails() const override;

  const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
  // Leaves selected_ as it was, even when that item is not in the new list.
  void setItems(std::vector<std::shared_ptr<UITabBarItem>> items) { items_ = std::move(items); }
  bool containsItem(const UITabBarItem* item) const;
  UITabBarItem* selectedItem() const { return selected_.get(); }
  // Accepts an item outside items_ as well; null clears the selection.
  void setSelectedItem(std::shared_ptr<UITabBarItem> item) { selected_ = std::move(item); }

  std::optional<UIColor> tintColor;
  UIUserInterfaceStyle overrideUserInterfaceStyle = UIUserInterfaceStyle::Unspecified;
  int layoutRequests = 0;
  void layoutSubviews() override { ++layoutRequests; }

 private:
  std::vector<std::shared_ptr<UITabBarItem>> items_;
  std::shared_ptr<UITabBarItem> selected_;
};

}  // namespace zol
