#include "platform/uikit/ui_view.h"

#include <algorithm>

#include "platform/uikit/ui_window.h"

namespace zol {

UIView::~UIView() {
  for (auto& subview : subviews_) subview->superview_ = nullptr;
}

void UIView::setFrame(Rect frame) {
  frame_ = frame;
  layoutSubviews();
}

UIWindow* UIView::window() const {
  const UIView* view = this;
  while (view->superview_) view = view->superview_;
  return view->hostingWindow_;
}

void UIView::setHostingWindow(UIWindow* window) {
  UIWindow* old = this->window();
  hostingWindow_ = window;
  if (old != this->window()) notifyWindowChange(old);
}

void UIView::addSubview(std::shared_ptr<UIView> view) { insertSubview(std::move(view), subviews_.size()); }

void UIView::insertSubview(std::shared_ptr<UIView> view, std::size_t index) {
  if (!view || view.get() == this) return;
  UIWindow* oldWindow = view->window();
  if (view->superview_ == this) {
    auto& list = subviews_;
    auto position = std::find(list.begin(), list.end(), view);
    std::size_t current = static_cast<std::size_t>(position - list.begin());
    list.erase(position);
    if (index > current) --index;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), std::move(view));
    return;
  }
  view->willMoveToSuperview(this);
  if (view->superview_) {
    auto& old = view->superview_->subviews_;
    old.erase(std::remove(old.begin(), old.end(), view), old.end());
  }
  view->superview_ = this;
  UIView* raw = view.get();
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
                   std::move(view));
  raw->didMoveToSuperview();
  if (raw->window() != oldWindow) raw->notifyWindowChange(oldWindow);
}

void UIView::removeFromSuperview() {
  if (!superview_) return;
  auto self = shared_from_this();  // keep alive until the callbacks ran
  UIWindow* oldWindow = window();
  willMoveToSuperview(nullptr);
  auto& list = superview_->subviews_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  superview_ = nullptr;
  didMoveToSuperview();
  if (window() != oldWindow) notifyWindowChange(oldWindow);
}

bool UIView::isDescendantOf(const UIView& ancestor) const {
  for (const UIView* view = this; view; view = view->superview_) {
    if (view == &ancestor) return true;
  }
  return false;
}

UIView* UIView::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& subview : subviews_) {
    if (UIView* found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void UIView::notifyWindowChange(UIWindow* /*oldWindow*/) {
  didMoveToWindow();
  // Copy: a callback may change the subview list.
  auto children = subviews_;
  for (auto& child : children) {
    if (!child->hostingWindow_) child->notifyWindowChange(nullptr);
  }
}

}  // namespace zol
