#pragma once
// The More list of UITabBarController: a navigation controller whose root lists the
// tabs that have no room in the bar, and onto which the tab a person picks is
// pushed. Main thread only; owned by its tab bar controller.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_table_view.h"

namespace zol {

// The list itself: one table row per tab of the list, titled like its bar item.
class UIMoreListController : public UIViewController {
 public:
  std::string className() const override { return "UIMoreListController"; }
  Value describeDetails() const override;

  const std::vector<std::string>& rowTitles() const { return rows_; }
  void setRowTitles(std::vector<std::string> titles) { rows_ = std::move(titles); }
  UITableView& tableView();
  // clearsSelectionOnViewWillAppear: the picked row is no longer highlighted.
  void viewWillAppear(bool animated) override;

 protected:
  void loadView() override;

 private:
  std::vector<std::string> rows_;
  std::shared_ptr<UITableView> table_;
};

class UIMoreNavigationController : public UINavigationController {
 public:
  // `stackChanged` runs after every change of this stack. The list is placed by
  // the first resetToList().
  explicit UIMoreNavigationController(std::function<void()> stackChanged);
  std::string className() const override { return "UIMoreNavigationController"; }

  UIMoreListController& list() const { return *list_; }
  bool showsList() const { return topViewController() == list_.get(); }
  // Back to the list alone, without animation.
  void resetToList();

 protected:
  void viewControllersDidChange() override;

 private:
  std::shared_ptr<UIMoreListController> list_;
  std::function<void()> stackChanged_;
};

}  // namespace zol
