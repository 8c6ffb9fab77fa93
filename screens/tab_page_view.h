#pragma once
// TabPageView: one tab of a TabBarHostView. Owns its TabPageController, builds the
// tab's bar item (title, badge, system item, icons, accessibility) and appearances.
// Main thread only; never recycled.

#include <memory>
#include <optional>
#include <string>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_interface_orientation.h"
#include "platform/uikit/ui_tab_bar.h"
#include "screens/image_loader.h"

namespace zol {

class TabBarHostView;
class TabPageController;

class TabPageView : public ComponentView {
 public:
  TabPageView(ComponentContext& context, int tag);
  ~TabPageView() override;
  UIView& view() override { return *view_; }

  TabPageController* controller() const { return controller_.get(); }
  std::shared_ptr<TabPageController> controllerPointer() const { return controller_; }
  void setHost(TabBarHostView* host) { host_ = host; }

  const std::string& screenKey() const { return screenKey_; }
  bool preventsNativeSelection() const { return preventNativeSelection_; }
  bool popToRoot() const { return popToRoot_; }
  bool scrollToTop() const { return scrollToTop_; }
  // Unset: "inherit", no particular orientation.
  std::optional<UIInterfaceOrientationMask> orientation() const { return orientation_; }
  UIUserInterfaceStyle userInterfaceStyle() const { return userInterfaceStyle_; }

  // The tab bar controller rebuilds appearances and icons (appearance update).
  void applyAppearanceAndIcons();
  // Accessibility of the bar item, when marked for update.
  void updateAccessibility();
  void sendEvent(std::string_view name) { emitEvent(name, Value::object()); }

  // "overrideScrollViewContentInsetAdjustmentBehavior": screens inside the tab restore
  // automatic content-inset adjustment before they are added to a parent.
  bool restoresInsetAdjustment() const { return restoresInsetAdjustment_; }

  void invalidate() override;
  // The first child of the tab: "overrideScrollViewContentInsetAdjustmentBehavior"
  // gives the tab's first scroll view automatic inset adjustment back.
  void mountChild(ComponentView& child, std::size_t index) override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;
  void propsDidUpdate(const std::vector<std::string>& changed) override;

 private:
  void updateItem();
  void restoreInsetAdjustment();
  void loadIcon(const Value& source, bool selected, UIImageRenderingMode mode);

  std::shared_ptr<UIView> view_;
  std::shared_ptr<TabPageController> controller_;
  TabBarHostView* host_ = nullptr;
  std::shared_ptr<ImageLoader> imageLoader_;
  std::string screenKey_;
  bool preventNativeSelection_ = false;
  std::string title_;
  bool titleUndefined_ = true;
  std::string badge_;
  std::optional<UIInterfaceOrientationMask> orientation_;
  std::string testID_;
  std::string accessibilityLabel_;
  bool popToRoot_ = true;
  bool scrollToTop_ = true;
  std::optional<UITabBarSystemItem> systemItem_;
  UITabBarAppearance standardAppearance_;
  std::optional<UITabBarAppearance> scrollEdgeAppearance_;
  std::string iconType_ = "sfSymbol";
  Value iconSource_;
  Value selectedIconSource_;
  std::optional<std::string> iconName_;
  std::optional<std::string> selectedIconName_;
  UIUserInterfaceStyle userInterfaceStyle_ = UIUserInterfaceStyle::Unspecified;
  bool accessibilityNeedsUpdate_ = true;
  bool propertiesApplied_ = false;
  bool restoresInsetAdjustment_ = true;
  bool restoreAfterProperties_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The scroll view found by following first subviews of `root` gets automatic
// content-inset adjustment when it had "never".
void restoreAutomaticInsetAdjustment(UIView& root);

}  // namespace zol
