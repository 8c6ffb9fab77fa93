/*
 * Keeps a set of tabs, the bar's items and the one visible child view in step. Selection goes
 * through show(), which records the tab, and display(), which swaps the view inside content_; the
 * bar's items are then rebuilt from the result. When the More list is in use, the selected tab and
 * the displayed controller differ: the tab is selected while the More navigation controller fills
 * the content. Changes of tabs or size class first settle whether the More list exists, then place
 * the selection again.
 */
#include "platform/uikit/ui_tab_bar_controller.h"

#include <algorithm>
#include <functional>

#include "platform/uikit/ui_touch_delivery.h"

namespace zol {

namespace {
// The root view, which passes its layout on to the controller through a callback, so the
// controller needs no view subclass of its own for placing the bar and content.
class UITabBarLayoutView : public UIView {
 public:
  explicit UITabBarLayoutView(std::function<void()> onLayout) : onLayout_(std::move(onLayout)) {}
  std::string className() const override { return "UILayoutContainerView"; }
  void layoutSubviews() override {
    if (onLayout_) onLayout_();
  }
  // The bar's height depends on the window's insets.
  void didMoveToWindow() override {
    // Leaving a window also ends up here, with window() null; there is no inset to lay out for
    // then.
    if (window() && onLayout_) onLayout_();
  }

 private:
  std::function<void()> onLayout_;
};

class UITransitionView : public UIView {
 public:
  std::string className() const override { return "UITransitionView"; }
};
}  // namespace

// The bar and content view exist before the root view is loaded, so the const members can read
// bar_ without loading anything.
UITabBarController::UITabBarController()
    : bar_(std::make_shared<UITabBar>()), content_(std::make_shared<UITransitionView>()) {}

void UITabBarController::loadView() {
  auto container = std::make_shared<UITabBarLayoutView>([this] { layoutContent(); });
  // The content goes in first so that the bar, added after it, lies on top where the two overlap.
  container->addSubview(content_);
  container->addSubview(bar_);
  setView(container);
}

UITabBar& UITabBarController::tabBar() {
  // Loads the view hierarchy before handing out the bar; the const overload does not.
  view();
  return *bar_;
}

UITabBar& UITabBarController::tabBar() const { return *bar_; }

void UITabBarController::layoutContent() {
  Rect bounds = view().bounds();
  // The bar first: the content's safe area depends on where it is.
  double barHeight = UITabBar::kHeight;
  if (UIWindow* window = view().window()) barHeight += window->safeAreaInsets().bottom;
  // With bounds 390 by 844 and a bottom inset of 34, the bar is 83 high and starts at y = 761.
  bar_->setFrame(Rect::make(0, bounds.size.height - barHeight, bounds.size.width, barHeight));
  // The content takes the full bounds and runs under the bar. Children learn of the covered strip
  // only through their safe area, which is why the insets are refreshed last, once both frames are
  // set.
  content_->setFrame(bounds);
  for (auto& subview : content_->subviews()) subview->setFrame(content_->bounds());
  content_->updateSafeAreaInsets();
}

void UITabBarController::setTabBarHidden(bool hidden, bool /*animated*/) {
  if (tabBar().isHidden() == hidden) return;
  tabBar().setHidden(hidden);
  // Hiding moves no frame, so the children's safe area has to be refreshed explicitly.
  content_->updateSafeAreaInsets();
}

Rect UITabBarController::safeAreaForChild(const UIViewController& /*child*/, Rect area) const {
  if (bar_->isHidden() || !bar_->window()) return area;
  // Works in window coordinates. For an area from y = 47 to 810 and a bar top at 761, the height
  // becomes 761 - 47 = 714. A bar starting at or below the area's end changes nothing, and one
  // above its top gives height 0 rather than a negative one.
  double barTop = frameInWindow(*bar_).minY();
  if (barTop >= area.maxY()) return area;
  area.size.height = std::max(0.0, barTop - area.minY());
  return area;
}

// The More navigation controller is not in tabs_, so selecting the list itself yields kNSNotFound,
// while a tab inside the list yields its own index, 4 or higher.
int UITabBarController::selectedIndex() const {
  auto found = std::find_if(tabs_.begin(), tabs_.end(), [this](const auto& tab) { return tab.get() == selected_; });
  return found == tabs_.end() ? kNSNotFound : static_cast<int>(found - tabs_.begin());
}

UIUserInterfaceSizeClass UITabBarController::horizontalSizeClass() const {
  // Tests isViewLoaded() first so that asking for the size class never loads the view.
  UIWindow* window = isViewLoaded() ? const_cast<UITabBarController*>(this)->view().window() : nullptr;
  return window ? window->horizontalSizeClass() : UIUserInterfaceSizeClass::Compact;
}

bool UITabBarController::livesInMoreList(const UIViewController* controller) const {
  if (!moreShown_ || !controller) return false;
  auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.get() == controller; });
  return found != tabs_.end() && static_cast<std::size_t>(found - tabs_.begin()) >= kBarTabsWithMore;
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                            bool /*animated*/) {
  view();
  // The More list is rebuilt from the new tabs: what it had pushed goes back first.
  if (more_) more_->resetToList();
  for (auto& old : tabs_) {
    // Tabs present in both sets are skipped, so they keep their parent and hear no removal calls.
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
  updateMoreList();
  bool selectionStays = selected_ && (selected_ == more_.get() ? moreShown_
                                                               : std::any_of(tabs_.begin(), tabs_.end(), [this](const auto& tab) {
                                                                   return tab.get() == selected_;
                                                                 }));
  if (!selectionStays) {
    // UIKit moves the selection by itself; subclasses hear it as a programmatic change.
    if (selected_ == more_.get()) display(nullptr);
    selected_ = nullptr;
    if (!tabs_.empty()) setSelectedIndex(0);
  } else {
    // A tab that moved into or out of the More list is shown in its new place.
    UIViewController* keep = selected_;
    // show() returns at once for the controller already in selected_, so the field is cleared to
    // force the tab into its new place.
    selected_ = nullptr;
    show(keep);
  }
  updateTabBarItems();
}

void UITabBarController::updateMoreList() {
  // Five tabs still fit the bar one by one; with six, the bar shows four plus More and the list
  // gets two rows.
  bool shown = tabs_.size() > kBarTabsWithMore + 1 && horizontalSizeClass() == UIUserInterfaceSizeClass::Compact;
  if (shown && !more_) {
    // Created on first need and kept after the list goes away, so moreShown_, not more_, tells
    // whether it is in use.
    more_ = std::make_shared<UIMoreNavigationController>([this] { reclaimTabs(); });
    more_->resetToList();
  }
  if (shown == moreShown_) return;
  moreShown_ = shown;
  if (shown) {
    addChildViewController(more_);
    more_->didMoveToParentViewController(this);
  } else {
    if (displayed_ == more_.get()) display(nullptr);
    // Emptying the stack comes before detaching, so that pushed tabs are let go while more_ is
    // still a child here.
    more_->resetToList();
    more_->willMoveToParentViewController(nullptr);
    more_->removeFromParentViewController();
  }
}

void UITabBarController::reclaimTabs() {
  for (auto& tab : tabs_) {
    // A tab that still has a parent, this controller or the More navigation controller, is left
    // where it is.
    if (tab->parentViewController()) continue;
    addChildViewController(tab);
    tab->didMoveToParentViewController(this);
  }
}

void UITabBarController::traitCollectionDidChange() {
  bool wasShown = moreShown_;
  // Remembered before updateMoreList(), then compared with the new state. With six tabs and index
  // 5 selected, going from compact to regular width takes that tab off the More stack and shows it
  // directly.
  UIViewController* selected = selected_;
  updateMoreList();
  if (wasShown == moreShown_) return;
  selected_ = nullptr;
  if (selected && selected == more_.get() && !moreShown_) {
    // The More list alone gives way to its first tab, a change UIKit makes by itself.
    setSelectedViewController(tabs_[kBarTabsWithMore].get());
  } else if (selected) {
    show(selected);
  } else {
    updateTabBarItems();
  }
}

void UITabBarController::updateTabBarItems() {
  std::vector<std::shared_ptr<UITabBarItem>> items;
  std::size_t inBar = moreShown_ ? kBarTabsWithMore : tabs_.size();
  for (std::size_t i = 0; i < inBar; ++i) items.push_back(tabs_[i]->tabBarItemPointer());
  if (moreShown_) items.push_back(more_->tabBarItemPointer());
  std::shared_ptr<UITabBarItem> selectedItem;
  if (selected_ == more_.get() || livesInMoreList(selected_)) {
    selectedItem = more_->tabBarItemPointer();
  } else if (selected_) {
    selectedItem = selected_->tabBarItemPointer();
  }
  bar_->setItems(std::move(items));
  bar_->setSelectedItem(std::move(selectedItem));
  if (!moreShown_) return;
  std::vector<std::string> rows;
  // Row r stands for tab 4 + r, the mapping that tapMoreListRow() relies on.
  for (std::size_t i = kBarTabsWithMore; i < tabs_.size(); ++i) rows.push_back(tabs_[i]->tabBarItem().title);
  more_->list().setRowTitles(std::move(rows));
}

void UITabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  show(tabs_[static_cast<std::size_t>(index)].get());
}

void UITabBarController::setSelectedViewController(UIViewController* controller) {
  // The More navigation controller can be selected only while its item is in the bar.
  bool known = (moreShown_ && controller == more_.get()) ||
               std::any_of(tabs_.begin(), tabs_.end(), [controller](const auto& tab) { return tab.get() == controller; });
  if (!known) return;
  show(controller);
}

void UITabBarController::show(UIViewController* controller) {
  if (controller == selected_) return;
  selected_ = controller;
  if (livesInMoreList(controller)) {
    auto tab = controller->shared_from_this();
    // A tab already on top of the More stack stays as it is; otherwise the stack becomes the list
    // with this tab above it.
    if (more_->topViewController() != controller) {
      more_->setViewControllers({more_->list().shared_from_this(), tab}, false);
    }
    display(more_.get());
  } else {
    display(controller);
  }
  updateTabBarItems();
}

void UITabBarController::display(UIViewController* controller) {
  if (controller == displayed_) return;
  UIViewController* previous = displayed_;
  // Set before any view moves, since childViewControllersForAppearance() reads it.
  displayed_ = controller;
  // Views leave and enter the window: their controllers hear the appearance calls.
  if (previous && previous->isViewLoaded() && previous->view().superview() == content_.get()) {
    previous->view().removeFromSuperview();
  }
  if (controller) {
    view();
    controller->view().setFrame(content_->bounds());
    content_->addSubview(controller->viewPointer());
  }
}

bool UITabBarController::tapTabBarItem(int index) {
  view();
  const auto& items = bar_->items();
  if (index < 0 || index >= static_cast<int>(items.size())) return false;
  UIViewController* tapped = moreShown_ && static_cast<std::size_t>(index) == kBarTabsWithMore
                                 ? more_.get()
                                 : tabs_[static_cast<std::size_t>(index)].get();
  // Holds the controller through both delegate calls, which may replace the tabs and drop the last
  // other reference.
  auto keep = tapped->shared_from_this();
  // True means the index has an item, so a refused tap also returns true.
  if (delegate_ && !delegate_->shouldSelectViewController(*this, *tapped)) return true;
  show(tapped);
  // Also called when the tapped tab was already selected, where show() does nothing.
  if (delegate_) delegate_->didSelectViewController(*this, *tapped);
  return true;
}

bool UITabBarController::tapMoreListRow(int row) {
  if (!moreShown_ || displayed_ != more_.get() || !more_->showsList() || more_->isTransitioning()) return false;
  std::size_t index = kBarTabsWithMore + static_cast<std::size_t>(row);
  // The test for a negative row is needed: for row -1 the unsigned sum above wraps to 3, which is
  // a valid tab index.
  if (row < 0 || index >= tabs_.size()) return false;
  // The row is selected before moreListShouldPush() is asked, so it is already marked when that
  // hook runs.
  more_->list().tableView().selectRow(NSIndexPath{0, row});
  auto tab = tabs_[index];
  if (!moreListShouldPush(*tab)) return true;
  more_->pushViewController(tab, true);
  return true;
}

std::vector<UIViewController*> UITabBarController::childViewControllersForAppearance() const {
  if (displayed_ && displayed_->isViewLoaded() && displayed_->view().superview() == content_.get()) return {displayed_};
  return {};
}

Value UITabBarController::describeDetails() const {
  Value details = Value::object();
  details["selectedIndex"] = selectedIndex();
  details["tabBar"] = bar_->describeDetails();
  details["tabBarHidden"] = bar_->isHidden();
  if (moreShown_) {
    Value more = more_->list().describeDetails();
    more["shown"] = displayed_ == more_.get() && more_->showsList();
    details["moreList"] = std::move(more);
  }
  return details;
}

}  // namespace zol
