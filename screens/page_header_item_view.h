#pragma once
// PageHeaderItemView: a view the script application places in the navigation bar
// ("left", "right", "title", "center", "back" image or "searchBar"). Main thread
// only; never recycled.

#include <memory>
#include <optional>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_bar_button_item.h"

namespace zol {

class PageHeaderView;
class HeaderSearchView;

enum class HeaderItemType { Back, Right, Left, Title, Center, SearchBar };

class PageHeaderItemView : public ComponentView {
 public:
  PageHeaderItemView(ComponentContext& context, int tag);
  UIView& view() override { return *view_; }

  HeaderItemType type() const { return type_; }
  // The bar button item wrapping a "left" or "right" item (made once, dropped when
  // the item is invalidated).
  UIBarButtonItemPointer barButtonItem();
  // The first child when it is a HeaderSearchView.
  HeaderSearchView* searchView() const;
  // The image of a "back" item's first child view, when it has one.
  ComponentView* firstChild() const { return firstChild_; }

  void setHeader(PageHeaderView* header) { header_ = header; }
  // A still picture of the item as it shows now, kept for takeSnapshot (nothing while
  // the item is not in a window).
  void captureSnapshot();
  // The picture captured last, else one taken now; either way the kept one is dropped.
  std::shared_ptr<UIView> takeSnapshot();
  void forgetSnapshot() { snapshot_.reset(); }
  // Sends the item's height to the layout tree when its frame in the navigation bar
  // changed; nothing while the item is not in a bar.
  void reportFrame();
  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  void updateLayout(Rect frame) override;
  void invalidate() override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;

 private:
  std::shared_ptr<UIView> view_;
  HeaderItemType type_ = HeaderItemType::Left;
  UIBarButtonItemPointer wrapper_;
  PageHeaderView* header_ = nullptr;
  ComponentView* firstChild_ = nullptr;
  bool synchronousStateUpdates_ = false;
  std::optional<Rect> lastFrameSent_;
  std::shared_ptr<UIView> snapshot_;
};

}  // namespace zol
