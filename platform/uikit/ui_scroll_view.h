#pragma once
// UIScrollView and UITableView of the headless UIKit model. Main thread only.

#include <optional>

#include "platform/device_profile.h"
#include "platform/uikit/ui_view.h"

namespace zol {

enum class UIScrollViewContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };

class UIScrollView : public UIView {
 public:
  using UIView::UIView;
  std::string className() const override { return "UIScrollView"; }
  Value describeDetails() const override;

  Point contentOffset() const { return contentOffset_; }
  // Animated changes land at once in the model; the flag is remembered for tests.
  void setContentOffset(Point offset, bool animated) {
    contentOffset_ = offset;
    lastOffsetAnimated_ = animated;
  }
  bool lastOffsetChangeAnimated() const { return lastOffsetAnimated_; }
  EdgeInsets contentInset;
  // contentInset plus the safe-area parts the behaviour adds; set by the layout.
  EdgeInsets adjustedContentInset;
  UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior =
      UIScrollViewContentInsetAdjustmentBehavior::Automatic;

 private:
  Point contentOffset_;
  bool lastOffsetAnimated_ = false;
};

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
