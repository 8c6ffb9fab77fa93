#include "platform/uikit/ui_presentation_controller.h"

#include "platform/uikit/ui_view_controller.h"

namespace zol {

UIViewController* UIPresentationController::presentingViewController() const {
  return presented_->presentingViewController();
}

bool UIPresentationController::userMayDismiss() {
  UIViewController* presenting = presentingViewController();
  if (!presenting || presented_->isBeingDismissed() || presented_->isBeingPresented()) return false;
  if (delegate_ && !delegate_->presentationControllerShouldDismiss(*this)) {
    delegate_->presentationControllerDidAttemptToDismiss(*this);
    return false;
  }
  return true;
}

bool UIPresentationController::dismissByUser() {
  if (!userMayDismiss()) return false;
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
