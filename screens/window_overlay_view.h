#pragma once
// WindowOverlayView: shows its children in a layer above the whole window. The layer
// passes touches through except where an interactive child is hit; the touches it
// takes go to the script application through a touch handler of its own, attached
// while the component has a superview. Main thread only.

#include <memory>

#include "platform/script/component_view.h"
#include "platform/script/touch_handler.h"

namespace zol {

class WindowOverlayView : public ComponentView {
 public:
  WindowOverlayView(ComponentContext& context, int tag);
  ~WindowOverlayView() override;

  UIView& view() override { return *view_; }
  // The layer that holds the children (in the window while the component has a superview).
  UIView& overlayLayer() const { return *layer_; }
  TouchHandler& touchHandler() const { return *touchHandler_; }

  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  void updateLayout(Rect frame) override;
  void prepareForRecycle() override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;

 private:
  void superviewChanged();

  std::shared_ptr<UIView> view_;
  std::shared_ptr<UIView> layer_;
  std::shared_ptr<TouchHandler> touchHandler_;
};

// Posted with {"tag": <overlay tag>} when the overlay layer joins a window.
inline constexpr const char* kAccessibilityLayoutChangedNotification = "UIAccessibilityLayoutChangedNotification";

}  // namespace zol
