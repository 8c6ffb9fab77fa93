#include "platform/uikit/ui_tab_bar_controller.h"

#include <algorithm>
#include <functional>

#include "platform/uikit/ui_window.h"

namespace zol {

namespace {
class UITabBarLayoutView : public UIView {
 public:
  explicit UITabBarLayoutView(std::function<void()> onLayout) : onLayout_(std::move(onLayout)) {}
  std::string className() const override { return "UILayoutContainerView"; }
  void layoutSubviews() override {
    if (onLayout_) onLayout_();
  }

 private:
  std::function<void()> onLayout_;
};

class UITransitionView : public UIView {
 public:
  std::string className() const override { return "UITransitionView"; }
};
}  // namespace

UITabBarController::UITabBarController()
    : bar_(std::make_shared<UITabBar>()), content_(std::make_shared<UITransitionView>()) {}

void UITabBarController::loadView() {
  auto container = std::make_shared<UITabBarLayoutView>([this] { layoutContent(); });
  container->addSubview(content_);
  container->addSubview(bar_);
  setView(container);
}

UITabBar& UITabBarController::tabBar() {
  view();
  return *bar_;
}

UITabBar& UITabBarController::tabBar() const { return *bar_; }

void UITabBarController::layoutContent() {
  Rect bounds = view().bounds();
  content_->setFrame(bounds);
  double barHeight = UITabBar::kHeight;
  if (UIWindow* window = view().window()) barHeight += window->safeAreaInsets().bottom;
  bar_->setFrame(Rect::make(0, bounds.size.height - barHeight, bounds.size.width, barHeight));
  for (auto& subview : content_->subviews()) subview->setFrame(content_->bounds());
}

int UITabBarController::selectedIndex() const {
  auto found = std::find_if(tabs_.begin(), tabs_.end(), [this](const auto& tab) { return tab.get() == selected_; });
  return found == tabs_.end() ? kNSNotFound : static_cast<int>(found - tabs_.begin());
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                            bool /*animated*/) {
  view();
  for (auto& old : tabs_) {
    if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
    if (old.get() == selected_) show(nullptr);
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
  }
  tabs_ = std::move(controllers);
  for (auto& tab : tabs_) {
    if (tab->parentViewController() == this) continue;
    addChildViewController(tab);
    tab->didMoveToParentViewController(this);
  }
  updateTabBarItems();
  bool selectionStays = selected_ && std::any_of(tabs_.begin(), tabs_.end(), [this](const auto& tab) {
    return tab.get() == selected_;
  });
  if (!selectionStays) {
    // UIKit moves the selection by itself; subclasses hear it as a programmatic change.
    selected_ = nullptr;
    if (!tabs_.empty()) setSelectedIndex(0);
  } else {
    updateTabBarItems();
  }
}

void UITabBarController::updateTabBarItems() {
  std::vector<std::shared_ptr<UITabBarItem>> items;
  for (auto& tab : tabs_) items.push_back(tab->tabBarItemPointer());
  std::shared_ptr<UITabBarItem> selectedItem;
  if (selected_) selectedItem = selected_->tabBarItemPointer();
  bar_->setItems(std::move(items));
  bar_->setSelectedItem(std::move(selectedItem));
}

void UITabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  show(tabs_[static_cast<std::size_t>(index)].get());
}

void UITabBarController::setSelectedViewController(UIViewController* controller) {
  auto found = std::find_if(tabs_.begin(), tabs_.end(), [controller](const auto& tab) { return tab.get() == controller; });
  if (found == tabs_.end()) return;
  show(controller);
}

void UITabBarController::show(UIViewController* controller) {
  if (controller == selected_) return;
  UIViewController* previous = selected_;
  selected_ = controller;
  // Views leave and enter the window: their controllers hear the appearance calls.
  if (previous && previous->isViewLoaded() && previous->view().superview() == content_.get()) {
    previous->view().removeFromSuperview();
  }
  if (controller) {
    view();
    controller->view().setFrame(content_->bounds());
    content_->addSubview(controller->viewPointer());
  }
  updateTabBarItems();
}

bool UITabBarController::tapTabBarItem(int index) {
  view();
  const auto& items = bar_->items();
  if (index < 0 || index >= static_cast<int>(items.size())) return false;
  UIViewController* tapped = tabs_[static_cast<std::size_t>(index)].get();
  auto keep = tapped->shared_from_this();
  if (delegate_ && !delegate_->shouldSelectViewController(*this, *tapped)) return true;
  show(tapped);
  if (delegate_) delegate_->didSelectViewController(*this, *tapped);
  return true;
}

std::vector<UIViewController*> UITabBarController::childViewControllersForAppearance() const {
  if (selected_ && selected_->isViewLoaded() && selected_->view().superview() == content_.get()) return {selected_};
  return {};
}

Value UITabBarController::describeDetails() const {
  Value details = Value::object();
  details["selectedIndex"] = selectedIndex();
  details["tabBar"] = bar_->describeDetails();
  details["tabBarHidden"] = bar_->isHidden();
  return details;
}

}  // namespace zol
