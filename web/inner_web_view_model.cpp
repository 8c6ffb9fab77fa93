#include "web/inner_web_view_model.h"

#include <algorithm>
#include <cmath>

#include "web/keyboard_rules.h"

namespace zol::web {

namespace {
// Reports round to whole CSS pixels; smaller differences are the same place.
bool samePlace(double a, double b) { return std::abs(a - b) < 1; }
}  // namespace

void WebScrollView::applyPageReport(const PageScrollMetrics& metrics) {
  lastReport_ = metrics;
  setContentSize(Size{metrics.contentWidth, metrics.contentHeight});
  setZoomScale(metrics.zoomScale);
  // Where the page would be for the current offset; another place means the page moved.
  double pageMaxX = std::max(0.0, metrics.contentWidth - metrics.viewportWidth);
  double pageMaxY = std::max(0.0, metrics.contentHeight - metrics.viewportHeight);
  Point offset = contentOffset();
  if (samePlace(std::clamp(offset.x, 0.0, pageMaxX), metrics.x) &&
      samePlace(std::clamp(offset.y, 0.0, pageMaxY), metrics.y))
    return;
  pageOffset_ = Point{metrics.x, metrics.y};
  setContentOffset(*pageOffset_);
  pageOffset_.reset();
}

void WebScrollView::contentOffsetDidChange() {
  // A delegate may move the offset again while the page's own position is taken (the
  // snap-back): that move goes to the page.
  if (!pageScroller_ || (pageOffset_ && contentOffset() == *pageOffset_)) return;
  pageScroller_(contentOffset());
}

WebContentSubview::WebContentSubview() : runtimeClass_(WebContentClasses::kContentViewClass) {}

bool WebContentSubview::hasInputAccessoryView() const {
  return !WebContentClasses::shared().baseOfAccessoryHidingClass(runtimeClass_).has_value();
}

InnerWebViewModel::InnerWebViewModel() : scrollView_(std::make_shared<WebScrollView>()) {
  addSubview(scrollView_);
  scrollView_->addSubview(std::make_shared<WebContentSubview>());
}

void InnerWebViewModel::setFrame(Rect frame) {
  UIView::setFrame(frame);
  scrollView_->setFrame(bounds());
}

WebContentSubview* InnerWebViewModel::contentSubview() const {
  WebContentSubview* found = nullptr;
  for (const auto& subview : scrollView_->subviews()) {
    if (subview->className().starts_with("WK")) found = dynamic_cast<WebContentSubview*>(subview.get());
  }
  return found;
}

std::shared_ptr<UIView> InnerWebViewModel::contentSubviewPointer() const {
  WebContentSubview* subview = contentSubview();
  return subview ? subview->shared_from_this() : nullptr;
}

}  // namespace zol::web
