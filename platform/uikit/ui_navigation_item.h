#pragma once
// UINavigationItem: what the navigation bar shows for one controller.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ui_bar_appearance.h"
#include "platform/uikit/ui_bar_button_item.h"
#include "platform/uikit/ui_search_controller.h"

namespace zol {

enum class UINavigationItemBackButtonDisplayMode { Default, Generic, Minimal };
enum class UINavigationItemLargeTitleDisplayMode { Automatic, Always, Never };
enum class UINavigationItemSearchBarPlacement { Automatic, Inline, Stacked };

struct UINavigationItem {
  std::string title;
  bool hidesBackButton = false;

  // What the next controller's back button shows (none: this item's title).
  std::optional<std::string> backButtonTitle;
  UINavigationItemBackButtonDisplayMode backButtonDisplayMode = UINavigationItemBackButtonDisplayMode::Default;
  UIBarButtonItemPointer backBarButtonItem;
  UINavigationItemLargeTitleDisplayMode largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::Automatic;
  std::optional<UINavigationBarAppearance> standardAppearance;
  std::optional<UINavigationBarAppearance> compactAppearance;
  std::optional<UINavigationBarAppearance> scrollEdgeAppearance;
  bool leftItemsSupplementBackButton = false;
  std::vector<UIBarButtonItemPointer> leftBarButtonItems;
  std::vector<UIBarButtonItemPointer> rightBarButtonItems;
  std::shared_ptr<UIView> titleView;
  std::shared_ptr<UISearchController> searchController;
  bool hidesSearchBarWhenScrolling = true;
  UINavigationItemSearchBarPlacement preferredSearchBarPlacement = UINavigationItemSearchBarPlacement::Automatic;
};

// The back button title UIKit shows for `previous` below a top item: the back item's
// title, else backButtonTitle, else the title; "Back" for the generic mode and
// nothing for the minimal one.
std::string backButtonTitleFor(const UINavigationItem& previous);

}  // namespace zol
