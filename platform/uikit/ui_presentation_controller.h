#pragma once
// UIPresentationController of a modally presented controller, with its adaptive
// delegate and the sheet settings of sheet styles. Main thread only.
// The delegate is not owned: it must clear itself (setDelegate(nullptr)) before it goes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ui_modal_presentation.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller_transitioning.h"

namespace zol {

class UIViewController;
class UIPresentationController;

class UIAdaptivePresentationControllerDelegate {
 public:
  virtual ~UIAdaptivePresentationControllerDelegate() = default;
  virtual bool presentationControllerShouldDismiss(UIPresentationController&) { return true; }
  virtual void presentationControllerWillDismiss(UIPresentationController&) {}
  virtual void presentationControllerDidDismiss(UIPresentationController&) {}
  virtual void presentationControllerDidAttemptToDismiss(UIPresentationController&) {}
  // Sheets: the user moved the sheet to another detent (selectedDetentIdentifier).
  virtual void sheetPresentationControllerDidChangeSelectedDetentIdentifier(UIPresentationController&) {}
};

// A sheet detent: an identifier and the height it resolves to, either fixed in points
// or, when `fraction` is not negative, that fraction of maximumDetentValue() (at most
// all of it), resolved when asked, as UIKit's detent resolvers are.
struct UISheetDetent {
  std::string identifier;
  double height = 0;
  double fraction = -1;
  friend bool operator==(const UISheetDetent&, const UISheetDetent&) = default;
};

class UIPresentationController {
 public:
  UIPresentationController(UIViewController& presented, UIModalPresentationStyle style)
      : presented_(&presented), style_(style) {}
  UIPresentationController(const UIPresentationController&) = delete;
  UIPresentationController& operator=(const UIPresentationController&) = delete;

  UIViewController& presentedViewController() const { return *presented_; }
  UIViewController* presentingViewController() const;
  UIModalPresentationStyle presentationStyle() const { return style_; }
  bool isSheet() const { return presentationIsSheet(style_); }
  // The view holding the presented view while presented; null otherwise.
  UIView* containerView() const { return container_.get(); }
  void setContainerView(std::shared_ptr<UIView> container) { container_ = std::move(container); }

  UIAdaptivePresentationControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UIAdaptivePresentationControllerDelegate* delegate) { delegate_ = delegate; }

  // Sheet settings (sheet styles only; kept but unused otherwise).
  bool prefersPageSizing = false;
  bool prefersGrabberVisible = false;
  bool prefersScrollingExpandsWhenScrolledToEdge = true;
  std::optional<double> preferredCornerRadius;  // none: the system radius
  // UIKit's default: the large detent only.
  std::vector<UISheetDetent> detents{{"large", 0, 1.0}};
  // Empty: the sheet rests at its first (smallest) detent.
  std::string selectedDetentIdentifier;
  std::string largestUndimmedDetentIdentifier;

  // The tallest a detent may be: the sheet's container height (the window's below its
  // top inset otherwise).
  double maximumDetentValue() const;
  // The height `detent` resolves to in points.
  double resolvedHeight(const UISheetDetent& detent) const;
  // The user drags the sheet to the detent `identifier` (one of `detents`): it becomes
  // the selected one, the sheet moves there and the delegate hears of the change.
  // False for an unknown identifier or when it is already selected.
  bool selectDetentByUser(const std::string& identifier);

  // Where the presented view rests: a sheet at the bottom of the container, as tall as
  // its selected detent; other styles fill the container.
  Rect frameOfPresentedViewInContainerView() const;
  // How long a sheet takes to move to another detent.
  static constexpr double kDetentChangeSeconds = 0.35;
  // After the detents or the selection changed: the presented view moves to its frame,
  // over kDetentChangeSeconds on the main run loop when `animated` (animateChanges).
  void layoutPresentedView(bool animated);

  // The user swipes the presentation down or taps its backdrop: asks the delegate,
  // then either reports the attempt or dismisses with animation (will/did dismiss).
  // True when the dismissal began.
  bool dismissByUser();
  // The same as a gesture the caller drives; null when the dismissal is refused.
  // Cancelling it leaves the presentation in place.
  std::shared_ptr<UIPercentDrivenInteractiveTransition> beginInteractiveDismissal();

 private:
  bool userMayDismiss();

  UIViewController* presented_;
  UIModalPresentationStyle style_;
  std::shared_ptr<UIView> container_;
  UIAdaptivePresentationControllerDelegate* delegate_ = nullptr;
};

}  // namespace zol
