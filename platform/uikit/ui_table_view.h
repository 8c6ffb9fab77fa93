#pragma once
// UITableView of the headless UIKit model, and the searches that find the scroll view
// a tab's repeated tap acts on. Main thread only.

#include <optional>

#include "platform/uikit/ui_scroll_view.h"

namespace zol {

struct NSIndexPath {
  int section = 0;
  int row = 0;
  friend bool operator==(const NSIndexPath&, const NSIndexPath&) = default;
};

class UITableView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  std::string className() const override { return "UITableView"; }
  Value describeDetails() const override;

  std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRow(NSIndexPath path) { selected_ = path; }
  void deselectRow(NSIndexPath path, bool /*animated*/) {
    if (selected_ == path) selected_.reset();
  }

 private:
  std::optional<NSIndexPath> selected_;
};

// The first scroll view found by following first subviews: the view itself when it
// is one, else its first subview's search; null at a view without subviews.
UIScrollView* firstScrollView(UIView& view);
// The first table view found depth-first (every subview in order).
UITableView* firstTableView(UIView& view);

}  // namespace zol
