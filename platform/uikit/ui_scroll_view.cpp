/*
 * Keeps a scroll view's offset, insets and frame, and turns drags into offset changes. Immediate
 * and animated moves both store the new offset and then run the subclass hook, the bounds
 * observers and the delegate, in that order. A drag runs beginDragging, dragTo for each point,
 * then endDragging, which may fire the refresh control and springs the content back into range.
 * That range is computed on demand from content size, frame and insets, so changing one of these
 * does not by itself move the offset.
 */
#include "platform/uikit/ui_scroll_view.h"

#include <algorithm>

#include "platform/uikit/ui_refresh_control.h"

namespace zol {

namespace {
Value pointValue(Point point) { return Value{{"x", point.x}, {"y", point.y}}; }

const char* indicatorStyleName(UIScrollViewIndicatorStyle style) {
  switch (style) {
    case UIScrollViewIndicatorStyle::Black: return "black";
    case UIScrollViewIndicatorStyle::White: return "white";
    case UIScrollViewIndicatorStyle::Default: break;
  }
  return "default";
}

const char* adjustmentBehaviorName(UIScrollViewContentInsetAdjustmentBehavior behavior) {
  switch (behavior) {
    case UIScrollViewContentInsetAdjustmentBehavior::Automatic: return "automatic";
    case UIScrollViewContentInsetAdjustmentBehavior::ScrollableAxes: return "scrollableAxes";
    case UIScrollViewContentInsetAdjustmentBehavior::Never: return "never";
    case UIScrollViewContentInsetAdjustmentBehavior::Always: return "always";
  }
  return "automatic";
}
}  // namespace

UIScrollView::UIScrollView(Rect frame)
    : UIView(frame), pan_(std::make_shared<UIScrollViewPanGestureRecognizer>()) {
  addGestureRecognizer(pan_);
}

Value UIScrollView::describeDetails() const {
  // The "contentInset" reported below is the adjusted sum, so it includes the obscured part and
  // can differ from what setContentInset stored.
  const UIEdgeInsets inset = adjustedContentInset();
  return Value{{"contentOffset", pointValue(contentOffset_)},
               {"contentSize", Value{{"width", contentSize_.width}, {"height", contentSize_.height}}},
               {"contentInset", Value{{"top", inset.top}, {"left", inset.left}, {"bottom", inset.bottom},
                                      {"right", inset.right}}},
               {"scrollEnabled", scrollEnabled_},
               {"bounces", bounces_},
               {"pagingEnabled", pagingEnabled_},
               {"directionalLockEnabled", directionalLockEnabled_},
               {"showsHorizontalScrollIndicator", showsHorizontalIndicator_},
               {"showsVerticalScrollIndicator", showsVerticalIndicator_},
               {"indicatorStyle", indicatorStyleName(indicatorStyle_)},
               {"decelerationRate", decelerationRate_},
               {"contentInsetAdjustmentBehavior", adjustmentBehaviorName(adjustmentBehavior_)}};
}

UIEdgeInsets UIScrollView::adjustedContentInset() const {
  return UIEdgeInsets{contentInset_.top + obscuredInset_.top, contentInset_.left + obscuredInset_.left,
                      contentInset_.bottom + obscuredInset_.bottom, contentInset_.right + obscuredInset_.right};
}

void UIScrollView::setContentOffset(Point offset, bool animated) {
  if (animated) {
    animateContentOffset(offset, kBounceBackSeconds);
    return;
  }
  // Zeroed before the equality check, so an unanimated call with the current offset still reports
  // a duration of 0.
  lastOffsetAnimationSeconds_ = 0;
  if (offset == contentOffset_) return;
  contentOffset_ = offset;
  offsetDidChange();
}

void UIScrollView::animateContentOffset(Point offset, double seconds) {
  // An unchanged offset starts no timeline and leaves the last duration as it was.
  if (offset == contentOffset_) return;
  // The model takes the end value now; the timeline is the bounds moving on screen.
  offsetAnimation_ = AnimationTimeline::start(seconds, AnimationCurve::EaseInOut);
  lastOffsetAnimationSeconds_ = seconds;
  contentOffset_ = offset;
  offsetDidChange();
}

void UIScrollView::offsetDidChange() {
  contentOffsetDidChange();
  boundsDidChange();
  // The delegate comes last because it may set the offset again, which re-enters this method; the
  // nesting stops once a call brings no new offset.
  if (delegate_) delegate_->scrollViewDidScroll(*this);
}

std::uint64_t UIScrollView::addBoundsObserver(std::function<void()> observer) {
  std::uint64_t id = nextBoundsObserver_++;
  boundsObservers_[id] = std::move(observer);
  return id;
}

void UIScrollView::setFrame(Rect frame) {
  // Read before the base call, so that a frame which only moves the view notifies no bounds
  // observer.
  Size before = this->frame().size;
  UIView::setFrame(frame);
  if (this->frame().size != before) boundsDidChange();
}

void UIScrollView::boundsDidChange() {
  // Copy: an observer may add or remove observers, or move the bounds again.
  auto observers = boundsObservers_;
  for (auto& [id, observer] : observers) {
    // The copy may still hold an observer that an earlier one removed during this pass; the id
    // lookup skips it. One added meanwhile first runs at the next change.
    if (boundsObservers_.count(id)) observer();
  }
}

bool UIScrollView::isAnimatingContentOffset() const { return offsetAnimation_ && offsetAnimation_->isRunning(); }

void UIScrollView::setScrollBounds(Rect bounds) {
  // When size and origin both change, the observers run twice, the first time with the new size
  // and the old offset.
  if (bounds.size != frame().size) setFrame(Rect{frame().origin, bounds.size});
  setContentOffset(bounds.origin);
}

UIRefreshControl* UIScrollView::refreshControl() const {
  for (const auto& subview : subviews()) {
    if (auto* control = dynamic_cast<UIRefreshControl*>(subview.get())) return control;
  }
  return nullptr;
}

Point UIScrollView::minimumContentOffset() const {
  const UIEdgeInsets inset = adjustedContentInset();
  return Point{-inset.left, -inset.top};
}

Point UIScrollView::maximumContentOffset() const {
  const UIEdgeInsets inset = adjustedContentInset();
  Point minimum = minimumContentOffset();
  // With no top inset, content 300 high, a bottom inset of 20 and a frame 200 high give a largest
  // y of 120. Content 100 high would give -80, so the minimum 0 wins and the content cannot
  // scroll. This floor also keeps the limits in the order std::clamp requires.
  return Point{std::max(minimum.x, contentSize_.width + inset.right - frame().size.width),
               std::max(minimum.y, contentSize_.height + inset.bottom - frame().size.height)};
}

Point UIScrollView::clamped(Point offset) const {
  Point minimum = minimumContentOffset();
  Point maximum = maximumContentOffset();
  return Point{std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)};
}

bool UIScrollView::drag(const std::vector<Point>& offsets) {
  if (!scrollEnabled_) return false;
  // Keeps the view alive through the whole drag, as a delegate or observer may drop the last other
  // reference. The view must already be owned by a shared_ptr.
  auto keep = shared_from_this();
  beginDragging();
  for (Point offset : offsets) dragTo(offset);
  endDragging();
  return true;
}

void UIScrollView::beginDragging() {
  dragging_ = true;
  if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragTo(Point offset) { setContentOffset(bounces_ ? offset : clamped(offset)); }

void UIScrollView::endDragging() {
  // Cleared before the delegate call, so isDragging() already answers false inside it.
  dragging_ = false;
  if (delegate_) delegate_->scrollViewDidEndDragging(*this, false);
  UIRefreshControl* refresh = refreshControl();
  // Judged before the spring back: with no top inset, y must be -60 or less. Since pulled() runs
  // before the rest position is computed, insets it changes count there.
  bool pulledFarEnough = contentOffset_.y <= minimumContentOffset().y - kRefreshPullDistance;
  if (refresh && pulledFarEnough && !refresh->isRefreshing()) refresh->pulled();
  Point rest = clamped(contentOffset_);
  if (rest != contentOffset_) setContentOffset(rest, true);
}

}  // namespace zol
