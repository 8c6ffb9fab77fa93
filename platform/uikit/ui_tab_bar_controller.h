#pragma once
// UITabBarController of the headless UIKit model: its tabs (viewControllers), the
// tab bar with one item per tab, and the selected tab's view above the bar. A tap on
// a tab asks the delegate first, as UIKit does. Main thread only; the delegate is not
// owned.
//
// Not modelled: the More list UIKit builds for six or more tabs on compact width; the
// bar shows every tab's item.

#include <memory>
#include <vector>

#include "platform/uikit/ui_tab_bar.h"
#include "platform/uikit/ui_view_controller.h"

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
  // Programmatic selection: no delegate calls. Out-of-range indexes are ignored.
  virtual void setSelectedIndex(int index);
  virtual void setSelectedViewController(UIViewController* controller);

  UITabBar& tabBar();
  UITabBarControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UITabBarControllerDelegate* delegate) { delegate_ = delegate; }
  bool isTabBarHidden() const { return tabBar().isHidden(); }
  void setTabBarHidden(bool hidden, bool /*animated*/) { tabBar().setHidden(hidden); }
  // Rebuilds the bar's items from the tabs' tabBarItem (after an item was replaced).
  void updateTabBarItems();

  // A finger on the bar item at `index`: the delegate may refuse; a selection is then
  // reported through didSelectViewController. False for an index without item.
  bool tapTabBarItem(int index);

  std::vector<UIViewController*> childViewControllersForAppearance() const override;
  bool decidesWindowTraits() const override { return true; }

 protected:
  void loadView() override;
  virtual void layoutContent();

 private:
  void show(UIViewController* controller);
  UITabBar& tabBar() const;

  std::vector<std::shared_ptr<UIViewController>> tabs_;
  UIViewController* selected_ = nullptr;
  UITabBarControllerDelegate* delegate_ = nullptr;
  std::shared_ptr<UITabBar> bar_;
  std::shared_ptr<UIView> content_;
};

}  // namespace zol
