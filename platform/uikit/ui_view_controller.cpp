#include "platform/uikit/ui_view_controller.h"

#include <algorithm>

namespace zol {

UIViewController::~UIViewController() {
  if (view_ && view_->viewController() == this) view_->setOwningController(nullptr);
  for (auto& child : children_) child->parent_ = nullptr;
}

UIView& UIViewController::view() { return *viewPointer(); }

std::shared_ptr<UIView> UIViewController::viewPointer() {
  if (!view_) {
    loadView();
    if (!view_) setView(std::make_shared<UIView>());
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  if (view_ && view_->viewController() == this) view_->setOwningController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setOwningController(this);
}

void UIViewController::loadView() { setView(std::make_shared<UIView>()); }

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child) {
  if (!child || child->parent_ == this) return;
  child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController() {
  if (!parent_) return;
  auto self = shared_from_this();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool /*animated*/,
                                             std::function<void()> completion) {
  if (!controller || presented_) return;
  controller->presenting_ = this;
  presented_ = std::move(controller);
  presented_->viewWillAppear(false);
  presented_->viewDidAppear(false);
  if (completion) completion();
}

void UIViewController::dismissViewController(bool animated, std::function<void()> completion) {
  if (!presented_) {
    if (presenting_) presenting_->dismissViewController(animated, std::move(completion));
    return;
  }
  auto dismissed = std::move(presented_);
  dismissed->viewWillDisappear(false);
  dismissed->viewDidDisappear(false);
  dismissed->presenting_ = nullptr;
  if (completion) completion();
}

}  // namespace zol
