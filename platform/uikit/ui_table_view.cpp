/*
 * Reports a table's selected row and searches a view tree for scroll and table views.
 */
#include "platform/uikit/ui_table_view.h"

namespace zol {

Value UITableView::describeDetails() const {
  Value details = UIScrollView::describeDetails();
  details["selectedRow"] = selected_ ? Value(selected_->row) : Value();
  return details;
}

// Looks at one path only: a scroll view that is a second subview is not found, whereas
// firstTableView() would visit it.
UIScrollView* firstScrollView(UIView& view) {
  for (UIView* current = &view; current;) {
    if (auto* scroll = dynamic_cast<UIScrollView*>(current)) return scroll;
    current = current->subviews().empty() ? nullptr : current->subviews().front().get();
  }
  return nullptr;
}

UITableView* firstTableView(UIView& view) {
  if (auto* table = dynamic_cast<UITableView*>(&view)) return table;
  for (const auto& subview : view.subviews()) {
    if (auto* table = firstTableView(*subview)) return table;
  }
  return nullptr;
}

}  // namespace zol
