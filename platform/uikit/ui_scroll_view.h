#pragma once
// UIScrollView of the headless UIKit model: content offset, size and insets, the
// scrolling switches, the delegate, and a finger's drag, by touches through its pan
// recognizer or told directly. Main thread only.
//
// The content offset is the bounds' origin. The delegate (weak) hears every change of
// the offset (scrollViewDidScroll) and the start and end of each drag; it may change
// the offset again from inside scrollViewDidScroll.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_profile.h"
#include "platform/uikit/ui_scroll_view_pan_gesture_recognizer.h"
#include "platform/uikit/ui_view.h"

namespace zol {

class UIScrollView;
class UIRefreshControl;

using UIEdgeInsets = EdgeInsets;

enum class UIScrollViewIndicatorStyle { Default, Black, White };
enum class UIScrollViewContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };

class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(UIScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDragging(UIScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
};

class UIScrollView : public UIView {
 public:
  // How far past the top a pull must go before a refresh control fires.
  static constexpr double kRefreshPullDistance = 60;
  static constexpr double kBounceBackSeconds = 0.3;

  UIScrollView() : UIScrollView(Rect{}) {}
  explicit UIScrollView(Rect frame);
  std::string className() const override { return "UIScrollView"; }
  Value describeDetails() const override;

  UIScrollViewDelegate* delegate() const { return delegate_; }
  void setDelegate(UIScrollViewDelegate* delegate) { delegate_ = delegate; }

  Point contentOffset() const { return contentOffset_; }
  // Tells the delegate when the offset changes. `animated`: the presentation moves
  // there over `kBounceBackSeconds` on the main run loop; the model value is set now.
  void setContentOffset(Point offset, bool animated = false);
  // Animates the offset over `seconds` (UIView animation of the bounds).
  void animateContentOffset(Point offset, double seconds);
  // Bounds with the content offset as origin; setting them moves the offset.
  Rect scrollBounds() const { return Rect{contentOffset_, frame().size}; }
  void setScrollBounds(Rect bounds);
  // The duration of the last offset change (0 when it was not animated), and whether
  // its animation still runs on the platform clock.
  double lastOffsetAnimationSeconds() const { return lastOffsetAnimationSeconds_; }
  bool isAnimatingContentOffset() const;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size) { contentSize_ = size; }
  const UIEdgeInsets& contentInset() const { return contentInset_; }
  // Keeps the content offset as it is.
  void setContentInset(UIEdgeInsets inset) { contentInset_ = inset; }
  // What covers the content from outside (the keyboard's overlap), added to
  // contentInset whatever the adjustment behaviour.
  const UIEdgeInsets& obscuredInset() const { return obscuredInset_; }
  void setObscuredInset(UIEdgeInsets inset) { obscuredInset_ = inset; }
  UIEdgeInsets adjustedContentInset() const;
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale) { zoomScale_ = scale; }

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool isDirectionalLockEnabled() const { return directionalLockEnabled_; }
  void setDirectionalLockEnabled(bool enabled) { directionalLockEnabled_ = enabled; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }
  UIScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
  void setIndicatorStyle(UIScrollViewIndicatorStyle style) { indicatorStyle_ = style; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
  void setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior behavior) {
    adjustmentBehavior_ = behavior;
  }
  bool automaticallyAdjustsScrollIndicatorInsets() const { return adjustsIndicatorInsets_; }
  void setAutomaticallyAdjustsScrollIndicatorInsets(bool adjusts) { adjustsIndicatorInsets_ = adjusts; }

  // Key-value observation of "bounds": `observer` runs after every change of the
  // content offset or of the size.
  std::uint64_t addBoundsObserver(std::function<void()> observer);
  void removeBoundsObserver(std::uint64_t id) { boundsObservers_.erase(id); }
  void setFrame(Rect frame) override;

  // The refresh control added as a subview, if any (the scroll view owns it).
  UIRefreshControl* refreshControl() const;

  // The recognizer touches drag the content with (owned by the scroll view).
  UIScrollViewPanGestureRecognizer& panGestureRecognizer() const { return *pan_; }

  bool isDragging() const { return dragging_; }
  // A finger's drag through `offsets` (content offsets, in order), then lifted. Does
  // nothing and answers false while scrolling is off. Without bouncing each offset
  // stays inside the scrollable range; with it the content follows past the edges and
  // springs back on release. A pull past the top by kRefreshPullDistance fires the
  // refresh control.
  bool drag(const std::vector<Point>& offsets);
  // The same drag step by step, as the pan recognizer makes it.
  void beginDragging();
  void dragTo(Point offset);
  void endDragging();
  // The offsets the content may rest at.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

 protected:
  // Runs after every change of the offset, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}

 private:
  Point clamped(Point offset) const;
  void offsetDidChange();
  void boundsDidChange();

  UIScrollViewDelegate* delegate_ = nullptr;
  Point contentOffset_;
  Size contentSize_;
  UIEdgeInsets contentInset_;
  UIEdgeInsets obscuredInset_;
  double zoomScale_ = 1;
  double lastOffsetAnimationSeconds_ = 0;
  std::shared_ptr<AnimationTimeline> offsetAnimation_;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool pagingEnabled_ = false;
  bool directionalLockEnabled_ = false;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  bool adjustsIndicatorInsets_ = true;
  bool dragging_ = false;
  UIScrollViewIndicatorStyle indicatorStyle_ = UIScrollViewIndicatorStyle::Default;
  double decelerationRate_ = 0.998;
  UIScrollViewContentInsetAdjustmentBehavior adjustmentBehavior_ = UIScrollViewContentInsetAdjustmentBehavior::Automatic;
  std::map<std::uint64_t, std::function<void()>> boundsObservers_;
  std::shared_ptr<UIScrollViewPanGestureRecognizer> pan_;
  std::uint64_t nextBoundsObserver_ = 1;
};

}  // namespace zol
