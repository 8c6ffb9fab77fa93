#pragma once
// The sheet side of one screen: the form-sheet configuration after every property
// update, fitting the sheet to its content wrapper, the layout of the sheet's scroll
// view, the detent-change event and the tap on the dimmed backdrop of a sheet that may
// not be dismissed. Owned by its PageView; main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_gesture_recognizer.h"

namespace zol {

class PageView;
class UIPresentationController;
class UIScrollView;

// On a presentation's container: a tap outside the presented view. It takes the tap
// only when `shouldReceive` says so and never cancels other touches.
class SheetBackdropTapRecognizer : public UIGestureRecognizer {
 public:
  SheetBackdropTapRecognizer(std::function<bool()> shouldReceive, std::function<void()> tapped)
      : shouldReceive_(std::move(shouldReceive)), tapped_(std::move(tapped)) {}
  // A finger pressed and lifted on the backdrop; true when the tap was taken.
  bool tapOutsidePresentedView();
  void detach() {
    shouldReceive_ = nullptr;
    tapped_ = nullptr;
  }

 private:
  std::function<bool()> shouldReceive_;
  std::function<void()> tapped_;
};

class PageSheet {
 public:
  explicit PageSheet(PageView& screen) : screen_(screen) {}
  ~PageSheet();
  PageSheet(const PageSheet&) = delete;
  PageSheet& operator=(const PageSheet&) = delete;

  // After every property update of a "formSheet" screen.
  void configure();
  bool initialDetentApplied() const { return initialDetentApplied_; }

  // A content wrapper of this screen (or of a screen inside it) was laid out: the
  // enclosing form sheet that fits its content takes the height.
  void contentDidLayout(const Rect& frame);
  // The user moved the sheet to another detent: "sheetDetentChanged".
  void detentDidChange(UIPresentationController& sheet);
  // viewWillAppear: formSheet, pageSheet and modal get the backdrop tap once per container.
  void installBackdropTap();

  // The screen was laid out: a form sheet finds its content's scroll view, observes its
  // bounds and keeps its frame to the screen's (see applyScrollViewFrame).
  void layoutScrollView();
  // The scroll view whose bounds are observed (null when none).
  UIScrollView* observedScrollView() const;
  // Stops observing (the screen is invalidated).
  void stopObservingScrollView();

 private:
  void takeContentHeight(double height, double correction);
  UIScrollView* findScrollView() const;
  void applyScrollViewFrame(UIScrollView& scrollView);

  PageView& screen_;
  bool initialDetentApplied_ = false;
  std::optional<double> lastContentHeight_;
  double heightCorrection_ = 0;
  std::weak_ptr<SheetBackdropTapRecognizer> backdropTap_;
  std::weak_ptr<UIView> scrollView_;
  std::uint64_t scrollObservation_ = 0;
  bool warnedAboutWrapper_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
