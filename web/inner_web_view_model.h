#pragma once
// The UIKit side of an inner web view: the WKWebView in the view tree, its scroll view
// kept in step with the page's real scroll position, and the web content subview that
// takes the focus when a page input is edited. Main thread only.
//
// Keeping the scroll view and the page in step:
// - page to scroll view: the engine reports the page's position, size and viewport
//   (pageScrollDidChange); a position the page reached by itself becomes the scroll
//   view's content offset, which raises scrollViewDidScroll as any movement does;
// - scroll view to page: every other change of the content offset (a drag, the
//   snap-back, the keyboard repair, the inset behaviour) scrolls the page to it,
//   clamped to what the page can scroll. Offsets past the page's edges (a bounce,
//   the space behind the keyboard) exist in the scroll view only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/ui_keyboard.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/web/web_types.h"

namespace zol::web {

class WebScrollView final : public UIScrollView {
 public:
  using PageScroller = std::function<void(Point offset)>;
  std::string className() const override { return "WKScrollView"; }
  void setPageScroller(PageScroller scroller) { pageScroller_ = std::move(scroller); }
  // Takes the page's report: sizes always, the position when the page moved by itself.
  void applyPageReport(const PageScrollMetrics& metrics);
  const PageScrollMetrics& lastPageReport() const { return lastReport_; }

 protected:
  void contentOffsetDidChange() override;

 private:
  PageScroller pageScroller_;
  PageScrollMetrics lastReport_;
  // The offset being taken from the page; the page is already there.
  std::optional<Point> pageOffset_;
};

// The subview WebKit edits in; its class decides the focus handler and the bar above
// the keyboard (see keyboard_rules.h).
class WebContentSubview final : public UIView, public UIKeyboardInput {
 public:
  WebContentSubview();
  std::string className() const override { return runtimeClass_; }
  void setRuntimeClass(std::string name) { runtimeClass_ = std::move(name); }
  bool canBecomeFirstResponder() const override { return true; }
  bool hasInputAccessoryView() const override;

 private:
  std::string runtimeClass_;
};

class InnerWebViewModel final : public UIView {
 public:
  InnerWebViewModel();
  std::string className() const override { return "WKWebView"; }
  void setFrame(Rect frame) override;
  WebScrollView& scrollView() const { return *scrollView_; }
  // The scroll view's subview whose class name begins with "WK" (the last of them).
  WebContentSubview* contentSubview() const;
  std::shared_ptr<UIView> contentSubviewPointer() const;

 private:
  std::shared_ptr<WebScrollView> scrollView_;
};

}  // namespace zol::web
