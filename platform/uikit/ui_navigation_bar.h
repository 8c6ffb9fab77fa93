#pragma once
// UINavigationBar: the bar of a navigation controller, 44 points high, with a back
// button shown when there is a controller to go back to. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/ui_control.h"
#include "platform/uikit/ui_navigation_item.h"
#include "platform/uikit/ui_status_bar.h"
#include "platform/uikit/ui_view.h"

namespace zol {

class UINavigationBar : public UIView {
 public:
  static constexpr double kHeight = 44;

  // `onBack` runs when the back button is tapped.
  explicit UINavigationBar(std::function<void()> onBack);

  std::string className() const override { return "UINavigationBar"; }
  Value describeDetails() const override;

  UIButton& backButton() { return *backButton_; }
  const std::string& title() const { return title_; }
  // Title of the top item; back button shown when `canGoBack`.
  void showItem(std::string title, bool canGoBack);
  void layoutSubviews() override;

  // The top item's bar button items and title view (custom views become subviews),
  // and the back button's title (empty: arrow only).
  void showItems(const UINavigationItem& top, std::string backTitle);
  const std::vector<UIBarButtonItemPointer>& leftItems() const { return left_; }
  const std::vector<UIBarButtonItemPointer>& rightItems() const { return right_; }
  const std::string& backButtonTitle() const { return backTitle_; }
  // The top item's standard appearance (none: the system's).
  const std::optional<UINavigationBarAppearance>& appearance() const { return appearance_; }

  std::optional<UIColor> tintColor;
  bool prefersLargeTitles = false;
  UIUserInterfaceStyle overrideUserInterfaceStyle = UIUserInterfaceStyle::Unspecified;
  // layoutMargins.left/right and those of the bar's content view.
  double leadingMargin = 16;
  double trailingMargin = 16;
  double contentLeadingMargin = 0;
  double contentTrailingMargin = 0;
  // The appearance proxies' semantic content attribute for buttons, views and search
  // bars inside the bar: given to the back button and every item view placed.
  void setContainedSemanticContentAttribute(UISemanticContentAttribute attribute);

 private:
  void placeItemViews();

  std::shared_ptr<UIButton> backButton_;
  std::string title_;
  std::string backTitle_;
  std::optional<UINavigationBarAppearance> appearance_;
  std::vector<UIBarButtonItemPointer> left_;
  std::vector<UIBarButtonItemPointer> right_;
  std::shared_ptr<UIView> titleView_;
  std::vector<std::shared_ptr<UIView>> itemViews_;
  std::optional<UISemanticContentAttribute> containedAttribute_;
};

}  // namespace zol
