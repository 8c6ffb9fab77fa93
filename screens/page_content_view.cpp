/*
 * Ties a content wrapper to its screen: each layout frame goes to the screen's sheet, and a
 * destroyed wrapper has its screen forget it, so no pointer to it stays behind.
 */
#include "screens/page_content_view.h"

#include "platform/script/class_registry.h"
#include "screens/page_sheet.h"
#include "screens/page_view.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageContentView, false);
ZOL_REGISTER_VIEW_CLASS(PageFooterView, true);

namespace {
class PageContentNativeView : public UIView {
 public:
  std::string className() const override { return "PageContentView"; }
};
}  // namespace

PageContentView::PageContentView(ComponentContext& context, int tag)
    : ComponentView(context, tag), view_(std::make_shared<PageContentNativeView>()) {
  view_->setTag(tag);
}

}  // namespace zol

namespace zol {

PageContentView::~PageContentView() {
  if (screen_) screen_->forgetContentWrapper(this);
}

void PageContentView::updateLayout(Rect frame) {
  ComponentView::updateLayout(frame);
  if (!screen_) return;
  // The sheet gets the new content frame before it lays out its scroll view.
  screen_->sheet().contentDidLayout(frame);
  screen_->sheet().layoutScrollView();
}

}  // namespace zol
