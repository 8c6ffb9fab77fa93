#include "platform/uikit/ui_window.h"

namespace zol {

UIWindow::UIWindow(Rect frame) : UIView(frame) { setHostingWindow(this); }

UIWindow::~UIWindow() = default;

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  if (rootViewController_ && rootViewController_->isViewLoaded()) {
    rootViewController_->view().removeFromSuperview();
  }
  rootViewController_ = std::move(controller);
  if (rootViewController_) {
    auto view = rootViewController_->viewPointer();
    view->setFrame(bounds());
    addSubview(std::move(view));
  }
}

void UIWindow::makeKeyAndVisible() {
  key_ = true;
  setHidden(false);
}

}  // namespace zol
