/*
 * Splits an overlay into two views: an empty anchor that sits in the normal tree and a layer,
 * added to the window, that holds the children. The anchor reports each move to a superview or
 * window, and superviewChanged answers by attaching or removing the layer and its touch handler.
 * Mounting, layout and recycling act on the layer, since the window keeps it alive independently
 * of the anchor.
 */
#include "screens/window_overlay_view.h"

#include <functional>

#include "platform/script/class_registry.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(WindowOverlayView, true);

namespace {
class OverlayAnchorView : public UIView {
 public:
  std::function<void()> onSuperview;
  std::string className() const override { return "WindowOverlayView"; }
  // The children live in the layer; the anchor itself shows nothing and must not take
  // the touches meant for the views laid out under it.
  UIView* hitTest(Point) override { return nullptr; }
  void didMoveToSuperview() override {
    if (onSuperview) onSuperview();
  }
  void didMoveToWindow() override {
    if (onSuperview) onSuperview();
  }
};

// Touches fall through the layer unless an interactive child contains them; children
// are tried front-most first.
class OverlayLayerView : public UIView {
 public:
  std::string className() const override { return "WindowOverlayLayer"; }
  UIView* hitTest(Point point) override {
    if (isHidden()) return nullptr;
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
      const auto& child = *it;
      if (!child->userInteractionEnabled() || child->isHidden()) continue;
      // Child hit testing expects the child's own coordinates: a touch at (30, 110) on a child at
      // (20, 100) becomes (10, 10).
      const Rect& f = child->frame();
      if (UIView* hit = child->hitTest(Point{point.x - f.minX(), point.y - f.minY()})) return hit;
    }
    return nullptr;
  }
};

UIWindow* keyWindow() {
  UIApplication* application = UIApplication::shared();
  if (!application) return nullptr;
  auto window = application->delegate().window();
  return window && window->isKeyWindow() ? window.get() : nullptr;
}
}  // namespace

WindowOverlayView::WindowOverlayView(ComponentContext& context, int tag)
    : ComponentView(context, tag),
      layer_(std::make_shared<OverlayLayerView>()),
      touchHandler_(TouchHandler::create(context)) {
  auto anchor = std::make_shared<OverlayAnchorView>();
  anchor->setTag(tag);
  // The callback holds a bare this, which is why the destructor clears it: the anchor can outlive
  // the component if its superview still shares it.
  anchor->onSuperview = [this] { superviewChanged(); };
  view_ = anchor;
  layer_->setAccessibilityViewIsModal(true);
}

WindowOverlayView::~WindowOverlayView() {
  static_cast<OverlayAnchorView*>(view_.get())->onSuperview = nullptr;
  touchHandler_->detachFromView();
  // The window shares ownership of the layer, so dropping layer_ alone would leave the overlay on
  // screen.
  layer_->removeFromSuperview();
}

void WindowOverlayView::applyProperty(std::string_view name, const Value& value) {
  if (name == "accessibilityContainerViewIsModal") {
    layer_->setAccessibilityViewIsModal(value.is_boolean() ? value.get<bool>() : true);
  }
}

void WindowOverlayView::mountChild(ComponentView& child, std::size_t index) {
  layer_->insertSubview(child.viewPointer(), index);
}

void WindowOverlayView::unmountChild(ComponentView& child, std::size_t /*index*/) {
  // A child that has already moved to another parent is left there.
  if (child.view().superview() == layer_.get()) child.view().removeFromSuperview();
}

void WindowOverlayView::updateLayout(Rect frame) {
  ComponentView::updateLayout(frame);
  // Only the size is taken over; a frame at (10, 50) still puts the layer at the window's origin.
  layer_->setFrame(Rect{{0, 0}, frame.size});
}

void WindowOverlayView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  layer_->removeFromSuperview();
  touchHandler_->detachFromView();
  // The next use starts from the defaults; a prop it leaves out is not applied again.
  layer_->setAccessibilityViewIsModal(true);
  layer_->setFrame(Rect{});
}

// Runs for superview and window changes alike, so it must cope with repeated calls.
void WindowOverlayView::superviewChanged() {
  if (!view_->superview()) {
    layer_->removeFromSuperview();
    touchHandler_->detachFromView();
    return;
  }
  touchHandler_->attachToView(*layer_);
  UIWindow* window = view_->window();
  // The anchor can have a superview before that tree is in a window. The key window serves until
  // then, and the later window callback moves the layer if the real one differs.
  if (!window) window = keyWindow();
  // Returning when the layer is already in place keeps its order among the window's subviews and
  // avoids a second notification.
  if (!window || layer_->superview() == window) return;
  window->addSubview(layer_);
  context().environment().notificationCenter.post(kAccessibilityLayoutChangedNotification, Value{{"tag", tag()}});
}

}  // namespace zol
