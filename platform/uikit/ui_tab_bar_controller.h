#pragma once
// UITabBarController of the headless UIKit model: its tabs (viewControllers), the
// tab bar with one item per tab, and the selected tab's view above the bar. A tap on
// a tab asks the delegate first, as UIKit does. Main thread only; the delegate is not
// owned.
//
// With six or more tabs on compact width the bar shows the first four tabs and a More
// item; the others are rows of the More list (moreNavigationController), which pushes
// the tab a person picks. A tab shown that way is a child of the More navigation
// controller until it leaves that stack, as in UIKit.

#include <memory>
#include <vector>

#include "platform/uikit/ui_more_navigation_controller.h"
#include "platform/uikit/ui_tab_bar.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol {

class UITabBarController;

class UITabBarControllerDelegate {
 public:
  virtual ~UITabBarControllerDelegate() = default;
  virtual bool shouldSelectViewController(UITabBarController&, UIViewController&) { return true; }
  virtual void didSelectViewController(UITabBarController&, UIViewController&) {}
};

inline constexpr int kNSNotFound = -1;

class UITabBarController : public UIViewController {
 public:
  UITabBarController();
  std::string className() const override { return "UITabBarController"; }
  Value describeDetails() const override;

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return tabs_; }
  // Keeps the selected controller when it stays, else selects the first tab.
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
  UIViewController* selectedViewController() const { return selected_; }
  int selectedIndex() const;
  // Programmatic selection: no delegate calls. Out-of-range indexes are ignored. A tab
  // of the More list is shown pushed on the More navigation controller.
  virtual void setSelectedIndex(int index);
  virtual void setSelectedViewController(UIViewController* controller);

  UITabBar& tabBar();
  UITabBarControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UITabBarControllerDelegate* delegate) { delegate_ = delegate; }
  bool isTabBarHidden() const { return tabBar().isHidden(); }
  void setTabBarHidden(bool hidden, bool animated);
  // Rebuilds the bar's items from the tabs' tabBarItem (after an item was replaced).
  void updateTabBarItems();

  // A finger on the bar item at `index`: the delegate may refuse; a selection is then
  // reported through didSelectViewController. False for an index without item.
  bool tapTabBarItem(int index);

  // The window's, compact outside a window.
  UIUserInterfaceSizeClass horizontalSizeClass() const;
  // Null unless the bar shows the More item.
  UIMoreNavigationController* moreNavigationController() const { return moreShown_ ? more_.get() : nullptr; }
  // The tab is a row of the More list rather than an item of the bar.
  bool livesInMoreList(const UIViewController* controller) const;
  // A finger on row `row` of the More list while the list is shown: the tab is pushed
  // unless moreListShouldPush refuses. False when the list is not shown or has no
  // such row.
  bool tapMoreListRow(int row);

  std::vector<UIViewController*> childViewControllersForAppearance() const override;
  bool decidesWindowTraits() const override { return true; }
  // A shown bar covers the bottom of its tabs' views up to its top edge.
  Rect safeAreaForChild(const UIViewController& child, Rect area) const override;
  // A change of size class may bring or remove the More list.
  void traitCollectionDidChange() override;

 protected:
  void loadView() override;
  virtual void layoutContent();
  // Asked before the More list pushes the tab a person picked; false keeps the list.
  virtual bool moreListShouldPush(UIViewController& /*tab*/) { return true; }

 private:
  static constexpr std::size_t kBarTabsWithMore = 4;
  void show(UIViewController* controller);
  void display(UIViewController* controller);
  void updateMoreList();
  // Tabs the More navigation controller let go become children of this controller again.
  void reclaimTabs();
  UITabBar& tabBar() const;

  std::vector<std::shared_ptr<UIViewController>> tabs_;
  UIViewController* selected_ = nullptr;
  // The controller whose view fills the content: the selection, or the More
  // navigation controller for a tab of its list.
  UIViewController* displayed_ = nullptr;
  std::shared_ptr<UIMoreNavigationController> more_;
  bool moreShown_ = false;
  UITabBarControllerDelegate* delegate_ = nullptr;
  std::shared_ptr<UITabBar> bar_;
  std::shared_ptr<UIView> content_;
};

}  // namespace zol
