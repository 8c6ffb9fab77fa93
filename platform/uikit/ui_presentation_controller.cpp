/*
 * Works out where a presented view rests inside its container and runs dismissals the user starts.
 * A height flows from a detent through resolvedHeight into frameOfPresentedViewInContainerView,
 * and layoutPresentedView applies the frame. Both ways to dismiss pass userMayDismiss first, then
 * tell the delegate and hand over to the presenting controller.
 */
#include "platform/uikit/ui_presentation_controller.h"

#include <algorithm>

#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol {

UIViewController* UIPresentationController::presentingViewController() const {
  return presented_->presentingViewController();
}

// Without a container the window stands in: a height of 800 with a top inset of 50 gives 750. With
// neither the result is 0, and fractional detents resolve to 0.
double UIPresentationController::maximumDetentValue() const {
  if (container_) return container_->bounds().size.height;
  UIWindow* window = presented_->isViewLoaded() ? presented_->view().window() : nullptr;
  if (!window) return 0;
  return std::max(0.0, window->bounds().size.height - window->safeAreaInsets().top);
}

double UIPresentationController::resolvedHeight(const UISheetDetent& detent) const {
  // A negative fraction marks a fixed height, which is not capped here; a fraction of 0.5 with a
  // maximum of 750 gives 375.
  if (detent.fraction < 0) return detent.height;
  double maximum = maximumDetentValue();
  return std::min(maximum, maximum * detent.fraction);
}

bool UIPresentationController::selectDetentByUser(const std::string& identifier) {
  bool known = std::any_of(detents.begin(), detents.end(), [&](const auto& d) { return d.identifier == identifier; });
  if (!known || identifier == selectedDetentIdentifier) return false;
  selectedDetentIdentifier = identifier;
  layoutPresentedView(true);
  if (delegate_) delegate_->sheetPresentationControllerDidChangeSelectedDetentIdentifier(*this);
  return true;
}

Rect UIPresentationController::frameOfPresentedViewInContainerView() const {
  Rect bounds = container_ ? container_->bounds() : Rect{};
  if (!isSheet() || detents.empty()) return bounds;
  auto selected = std::find_if(detents.begin(), detents.end(),
                               [&](const auto& d) { return d.identifier == selectedDetentIdentifier; });
  // An empty or unknown identifier falls back to the first detent. In a container 800 high, a 300
  // high sheet starts at y 500; a taller one is capped at 800.
  double height = std::min(bounds.size.height, resolvedHeight(selected == detents.end() ? detents.front() : *selected));
  return Rect::make(0, bounds.size.height - height, bounds.size.width, height);
}

void UIPresentationController::layoutPresentedView(bool animated) {
  if (!container_ || !presented_->isViewLoaded()) return;
  UIView& view = presented_->view();
  if (view.superview() != container_.get()) return;
  Rect frame = frameOfPresentedViewInContainerView();
  if (view.frame() == frame) return;
  if (animated) {
    UIView::animate(kDetentChangeSeconds, [&] { view.setFrame(frame); });
  } else {
    view.setFrame(frame);
  }
}

bool UIPresentationController::userMayDismiss() {
  UIViewController* presenting = presentingViewController();
  if (!presenting || presented_->isBeingDismissed() || presented_->isBeingPresented()) return false;
  // A refusal is also reported to the delegate from here, so call this once for each attempt.
  if (delegate_ && !delegate_->presentationControllerShouldDismiss(*this)) {
    delegate_->presentationControllerDidAttemptToDismiss(*this);
    return false;
  }
  return true;
}

bool UIPresentationController::dismissByUser() {
  if (!userMayDismiss()) return false;
  // Keeps the presented controller alive until the completion runs. The delegate is looked up
  // again at that time because it may have been cleared meanwhile.
  auto presented = presented_->shared_from_this();
  if (delegate_) delegate_->presentationControllerWillDismiss(*this);
  presentingViewController()->dismissPresented(true, nullptr, [presented] {
    auto* presentation = presented->presentationController();
    if (auto* delegate = presentation->delegate()) delegate->presentationControllerDidDismiss(*presentation);
  });
  return true;
}

std::shared_ptr<UIPercentDrivenInteractiveTransition> UIPresentationController::beginInteractiveDismissal() {
  if (!userMayDismiss()) return nullptr;
  auto presented = presented_->shared_from_this();
  auto interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
  if (delegate_) delegate_->presentationControllerWillDismiss(*this);
  presentingViewController()->dismissPresented(true, interaction, [presented] {
    auto* presentation = presented->presentationController();
    if (auto* delegate = presentation->delegate()) delegate->presentationControllerDidDismiss(*presentation);
  });
  return interaction;
}

}  // namespace zol
