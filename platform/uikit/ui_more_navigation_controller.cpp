/*
 * Builds the table of the list screen on demand and runs a navigation stack that can be cut back
 * to that list, reporting stack changes through a callback.
 */
#include "platform/uikit/ui_more_navigation_controller.h"

#include "platform/uikit/ui_tab_bar.h"

namespace zol {

void UIMoreListController::loadView() {
  table_ = std::make_shared<UITableView>();
  setView(table_);
}

UITableView& UIMoreListController::tableView() {
  // Asking for the view makes loadView run if it has not yet, which is what fills table_.
  view();
  return *table_;
}

void UIMoreListController::viewWillAppear(bool animated) {
  UITableView& table = tableView();
  if (auto row = table.indexPathForSelectedRow()) table.deselectRow(*row, animated);
}

Value UIMoreListController::describeDetails() const {
  Value details = Value::object();
  details["rows"] = rows_;
  // Uses table_ directly, so describing the controller does not load its view.
  if (table_ && table_->indexPathForSelectedRow()) details["selectedRow"] = table_->indexPathForSelectedRow()->row;
  return details;
}

UIMoreNavigationController::UIMoreNavigationController(std::function<void()> stackChanged)
    : list_(std::make_shared<UIMoreListController>()), stackChanged_(std::move(stackChanged)) {
  list_->setTitle("More");
  list_->navigationItem().title = "More";
  setTabBarItem(std::make_shared<UITabBarItem>(UITabBarSystemItem::More, 0));
}

void UIMoreNavigationController::resetToList() {
  // When the list is already alone, the stack is left untouched and no change is reported.
  if (viewControllers().size() == 1 && showsList()) return;
  setViewControllers({list_}, false);
}

void UIMoreNavigationController::viewControllersDidChange() {
  if (stackChanged_) stackChanged_();
}

}  // namespace zol
