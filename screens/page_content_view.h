#pragma once
// PageContentView: the wrapper of a screen's content. Its screen keeps it as the
// content wrapper while it is mounted; each layout pass reports its frame. Main thread.

#include <memory>

#include "platform/script/component_view.h"

namespace zol {

class PageView;

class PageContentView : public ComponentView {
 public:
  PageContentView(ComponentContext& context, int tag);
  ~PageContentView() override;
  UIView& view() override { return *view_; }
  void setScreen(PageView* screen) { screen_ = screen; }
  PageView* screen() const { return screen_; }
  // The frame most recently laid out.
  const Rect& reportedFrame() const { return view_->frame(); }
  // Each layout reports the frame to the screen (a form sheet may fit its content).
  void updateLayout(Rect frame) override;

 private:
  std::shared_ptr<UIView> view_;
  PageView* screen_ = nullptr;
};

// PageFooterView: a sheet's footer; a plain container view on iOS.
class PageFooterView : public PlainComponentView {
 public:
  PageFooterView(ComponentContext& context, int tag) : PlainComponentView(context, tag, "PageFooterView") {}
};

}  // namespace zol
