/*
 * Gives one script-supplied view a form that the navigation bar can hold. Its size comes down from
 * the layout tree through updateLayout, while the origin stays the bar's; the height it has in the
 * bar goes back up through reportFrame. Pictures of the item take a separate route:
 * captureSnapshot keeps one early, and takeSnapshot hands it over and empties the slot, so a
 * picture is used once.
 */
#include "screens/page_header_item_view.h"

#include <cmath>
#include <utility>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_snapshot_view.h"
#include "screens/header_search_view.h"
#include "screens/page_header_view.h"
#include "screens/script_values.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageHeaderItemView, false);

namespace {
class HeaderItemUIView : public UIView {
 public:
  std::string className() const override { return "PageHeaderItemView"; }
};
}  // namespace

PageHeaderItemView::PageHeaderItemView(ComponentContext& context, int tag)
    : ComponentView(context, tag), view_(std::make_shared<HeaderItemUIView>()) {
  view_->setTag(tag);
}

UIBarButtonItemPointer PageHeaderItemView::barButtonItem() {
  if (!wrapper_) wrapper_ = UIBarButtonItem::withCustomView(view_);
  return wrapper_;
}

HeaderSearchView* PageHeaderItemView::searchView() const { return dynamic_cast<HeaderSearchView*>(firstChild_); }

void PageHeaderItemView::applyProperty(std::string_view name, const Value& value) {
  if (name == "synchronousShadowStateUpdatesEnabled") synchronousStateUpdates_ = boolOr(value, false);
  if (name != "type") return;
  // The names follow the order of HeaderItemType because the index is cast to it: "title" is at
  // index 3, which is Title. Changing one list alone would mix up the types.
  if (auto index = enumerationIndex("PageHeaderItemView", name, value, {"back", "right", "left", "title", "center", "searchBar"}, 2)) {
    type_ = static_cast<HeaderItemType>(*index);
  }
}

void PageHeaderItemView::mountChild(ComponentView& child, std::size_t index) {
  ComponentView::mountChild(child, index);
  if (index == 0) firstChild_ = &child;
}

void PageHeaderItemView::unmountChild(ComponentView& child, std::size_t index) {
  ComponentView::unmountChild(child, index);
  if (firstChild_ == &child) firstChild_ = nullptr;
}

void PageHeaderItemView::updateLayout(Rect frame) {
  // NaN or infinity in either dimension leaves the previous frame in place and reports nothing.
  if (!std::isfinite(frame.size.width) || !std::isfinite(frame.size.height)) {
    log::warning("PageHeaderItemView", "Invalid layout metrics received for the header item view " + std::to_string(tag()));
    return;
  }
  // The bar places the item; the script application gives only its size.
  Rect placed = view_->frame();
  // Compared before the new size is stored; afterwards the two would always match and the
  // container would not be laid out again.
  bool resized = placed.size != frame.size;
  placed.size = frame.size;
  view_->setFrame(placed);
  if (resized && view_->superview()) view_->superview()->setNeedsLayout();
  reportFrame();
}

void PageHeaderItemView::reportFrame() {
  // The frame in the bar's coordinates: origins summed up to the bar.
  Rect inBar = view_->frame();
  // An item at (4, 6) in a container at (300, 0) gives (304, 6). The bar's own origin is not
  // added, and without a bar above it the walk ends on null and nothing is sent.
  UIView* ancestor = view_->superview();
  for (; ancestor && !dynamic_cast<UINavigationBar*>(ancestor); ancestor = ancestor->superview()) {
    inBar.origin.x += ancestor->frame().origin.x;
    inBar.origin.y += ancestor->frame().origin.y;
  }
  if (!ancestor || inBar == lastFrameSent_) return;
  lastFrameSent_ = inBar;
  // The script application keeps the item's width; the bar decides its height.
  context().updateLayoutState(tag(), LayoutState{Size{kUnboundedDimension, inBar.size.height}, Point{0, 0}},
                              synchronousStateUpdates_ ? LayoutStateCommit::Immediate : LayoutStateCommit::Asynchronous);
}

void PageHeaderItemView::captureSnapshot() {
  if (view_->window()) snapshot_ = snapshotView(*view_);
}

std::shared_ptr<UIView> PageHeaderItemView::takeSnapshot() {
  auto snapshot = std::exchange(snapshot_, nullptr);
  return snapshot ? snapshot : snapshotView(*view_);
}

void PageHeaderItemView::invalidate() { wrapper_.reset(); }

}  // namespace zol
