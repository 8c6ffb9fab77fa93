/*
 * Shows the top navigation item in the bar: its title, back button, bar button items and title
 * view. showItem sets the title and whether the back button is visible; showItems copies the rest,
 * then placeItemViews swaps the subviews and lays them out. itemViews_ remembers which views the
 * bar placed, so the next swap knows what to remove.
 */
#include "platform/uikit/ui_navigation_bar.h"

#include <algorithm>

namespace zol {

UINavigationBar::UINavigationBar(std::function<void()> onBack) : backButton_(std::make_shared<UIButton>()) {
  backButton_->setTitle("Back");
  backButton_->setHidden(true);
  backButton_->addAction([onBack = std::move(onBack)](UIControl&) {
    if (onBack) onBack();
  });
  addSubview(backButton_);
}

Value UINavigationBar::describeDetails() const {
  Value details = Value::object();
  details["title"] = title_;
  details["backButton"] = !backButton_->isHidden();
  if (!backButton_->isHidden()) details["backButtonTitle"] = backTitle_;
  return details;
}

void UINavigationBar::showItem(std::string title, bool canGoBack) {
  title_ = std::move(title);
  // The left items start further in when this button is visible, so the change reaches them at the
  // next layout.
  backButton_->setHidden(!canGoBack);
}

void UINavigationBar::showItems(const UINavigationItem& top, std::string backTitle) {
  backTitle_ = std::move(backTitle);
  backButton_->setTitle(backTitle_);
  // The lists are copied, so items added to or removed from the navigation item later appear only
  // after another showItems.
  left_ = top.leftBarButtonItems;
  right_ = top.rightBarButtonItems;
  titleView_ = top.titleView;
  appearance_ = top.standardAppearance;
  placeItemViews();
}

void UINavigationBar::placeItemViews() {
  std::vector<std::shared_ptr<UIView>> wanted;
  for (const auto* list : {&left_, &right_}) {
    for (const auto& item : *list) {
      if (item && item->customView) wanted.push_back(item->customView);
    }
  }
  if (titleView_) wanted.push_back(titleView_);
  for (auto& view : itemViews_) {
    // A view that has since moved to another parent is left there; only views still in this bar
    // and no longer wanted are removed.
    if (view->superview() == this && std::find(wanted.begin(), wanted.end(), view) == wanted.end()) {
      view->removeFromSuperview();
    }
  }
  for (auto& view : wanted) {
    if (view->superview() != this) addSubview(view);
    // Views placed after the attribute was set receive it here.
    if (containedAttribute_) view->setSemanticContentAttribute(*containedAttribute_);
  }
  itemViews_ = std::move(wanted);
  layoutSubviews();
}

void UINavigationBar::setContainedSemanticContentAttribute(UISemanticContentAttribute attribute) {
  containedAttribute_ = attribute;
  backButton_->setSemanticContentAttribute(attribute);
  for (auto& view : itemViews_) view->setSemanticContentAttribute(attribute);
}

void UINavigationBar::layoutSubviews() {
  double height = frame().size.height;
  double width = frame().size.width;
  backButton_->setFrame(Rect::make(8, 0, 80, height));
  // Custom views keep their own size; the model stacks them from each edge.
  double x = leadingMargin + (backButton_->isHidden() ? 0 : 80);
  // With the default margin, the first left item starts at 16, or at 16 + 80 = 96 beside a visible
  // back button. An item without a custom view still takes up space: its own width if positive,
  // otherwise 44.
  for (const auto& item : left_) {
    if (!item) continue;
    double itemWidth = item->customView ? item->customView->frame().size.width : (item->width > 0 ? item->width : 44);
    if (item->customView) {
      Size size = item->customView->frame().size;
      item->customView->setFrame(Rect::make(x, (height - size.height) / 2, size.width, size.height));
    }
    x += itemWidth;
  }
  // Right items are placed from the edge inwards, so the first is outermost. In a bar 390 wide,
  // two items of 44 start at 330 and 286.
  double right = width - trailingMargin;
  for (const auto& item : right_) {
    if (!item) continue;
    double itemWidth = item->customView ? item->customView->frame().size.width : (item->width > 0 ? item->width : 44);
    right -= itemWidth;
    if (item->customView) {
      Size size = item->customView->frame().size;
      item->customView->setFrame(Rect::make(right, (height - size.height) / 2, size.width, size.height));
    }
  }
  // Centred on the whole bar, whatever the items take up: a view of 200 by 30 in a bar of 390 by
  // 44 lands at x 95, y 7.
  if (titleView_) {
    Size size = titleView_->frame().size;
    titleView_->setFrame(Rect::make((width - size.width) / 2, (height - size.height) / 2, size.width, size.height));
  }
}

}  // namespace zol

namespace zol {

// The display mode comes first, then the back item's title, the explicit back title and the item's
// own title. Only an empty own title falls back to "Back"; an empty title from the two before it
// is returned as it is.
std::string backButtonTitleFor(const UINavigationItem& previous) {
  switch (previous.backButtonDisplayMode) {
    case UINavigationItemBackButtonDisplayMode::Minimal: return "";
    case UINavigationItemBackButtonDisplayMode::Generic: return "Back";
    case UINavigationItemBackButtonDisplayMode::Default: break;
  }
  if (previous.backBarButtonItem) return previous.backBarButtonItem->title;
  if (previous.backButtonTitle) return *previous.backButtonTitle;
  return previous.title.empty() ? "Back" : previous.title;
}

}  // namespace zol
