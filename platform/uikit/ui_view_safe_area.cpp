// The safe area of a view as UIKit computes it: the window's insets, narrowed by every
// container controller on the way down (a navigation bar over its children's top, a
// tab bar over their bottom) and by each controller's additionalSafeAreaInsets.

#include <algorithm>
#include <vector>

#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol {

namespace {
// How far the safe `area` leaves `frame` uncovered on each edge (both in window
// coordinates), each edge clamped to the frame's size.
EdgeInsets insetsOfAreaIn(const Rect& area, const Rect& frame) {
  EdgeInsets insets;
  insets.top = std::clamp(area.minY() - frame.minY(), 0.0, frame.size.height);
  insets.left = std::clamp(area.minX() - frame.minX(), 0.0, frame.size.width);
  insets.bottom = std::clamp(frame.maxY() - area.maxY(), 0.0, frame.size.height);
  insets.right = std::clamp(frame.maxX() - area.maxX(), 0.0, frame.size.width);
  return insets;
}

Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
  return Rect::make(rect.minX() + insets.left, rect.minY() + insets.top,
                    std::max(0.0, rect.size.width - insets.left - insets.right),
                    std::max(0.0, rect.size.height - insets.top - insets.bottom));
}
}  // namespace

EdgeInsets UIView::safeAreaInsets() const {
  UIWindow* window = this->window();
  if (!window) return {};
  std::vector<const UIView*> chain;  // this view first, the window's content last
  for (const UIView* view = this; view && view != window; view = view->superview_) chain.push_back(view);
  Rect area = insetRect(window->bounds(), window->safeAreaInsets());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    UIViewController* controller = (*it)->owningController_;
    if (!controller) continue;
    if (UIViewController* parent = controller->parentViewController()) area = parent->safeAreaForChild(*controller, area);
    const EdgeInsets& extra = controller->additionalSafeAreaInsets();
    if (extra == EdgeInsets{}) continue;
    Rect frame = frameInWindow(**it);
    EdgeInsets inherited = insetsOfAreaIn(area, frame);
    area = insetRect(frame, EdgeInsets{inherited.top + extra.top, inherited.left + extra.left,
                                       inherited.bottom + extra.bottom, inherited.right + extra.right});
  }
  return insetsOfAreaIn(area, frameInWindow(*this));
}

void UIView::refreshSafeAreaInsets() {
  if (!window()) {
    lastSafeAreaInsets_ = {};
    return;
  }
  EdgeInsets now = safeAreaInsets();
  if (now == lastSafeAreaInsets_) return;
  lastSafeAreaInsets_ = now;
  safeAreaInsetsDidChange();
}

void UIView::updateSafeAreaInsets() {
  // Outside a window every inset is zero already (forgotten when the view left).
  UIWindow* window = this->window();
  if (!window || window->defersSafeAreaUpdates()) return;
  auto keep = weak_from_this().lock();  // a callback may take the view out of its superview
  refreshSafeAreaInsets();
  auto children = subviews_;
  for (auto& child : children) child->updateSafeAreaInsets();
}

}  // namespace zol
