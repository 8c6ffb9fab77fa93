#pragma once
// UIView of the headless UIKit model. Main thread only.
// Ownership as under ARC: a view owns its subviews; superview and window are weak.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/geometry.h"
#include "platform/value.h"

namespace zol {

class UIWindow;
class UIViewController;

class UIView : public std::enable_shared_from_this<UIView> {
 public:
  UIView() = default;
  explicit UIView(Rect frame) : frame_(frame) {}
  virtual ~UIView();
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  // The script view layer's tag (0 when the view is not a component's).
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  const Rect& frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  Rect bounds() const { return Rect{{0, 0}, frame_.size}; }

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha) { alpha_ = alpha; }
  bool userInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

  // A short kind for describe(), e.g. "UIView", "PageView".
  virtual std::string className() const { return "UIView"; }
  // Extra facts for the device-control "describe" answer.
  virtual Value describeDetails() const { return Value::object(); }

  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  UIView* superview() const { return superview_; }
  UIWindow* window() const;
  // The controller whose root view this is, if any.
  UIViewController* viewController() const { return owningController_; }
  void setOwningController(UIViewController* controller) { owningController_ = controller; }

  void addSubview(std::shared_ptr<UIView> view);
  void insertSubview(std::shared_ptr<UIView> view, std::size_t index);
  void removeFromSuperview();
  bool isDescendantOf(const UIView& ancestor) const;
  // Depth-first search for a descendant (or this) with `tag`.
  UIView* viewWithTag(int tag);

  // Called after the view moved into (or out of, with null) a window.
  virtual void didMoveToWindow() {}
  // Called before/after the superview changes (null: removed).
  virtual void willMoveToSuperview(UIView* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void layoutSubviews() {}
  void setNeedsLayout() { layoutSubviews(); }

 protected:
  // The window that hosts this tree, set on the root by UIWindow.
  void setHostingWindow(UIWindow* window);

 private:
  void notifyWindowChange(UIWindow* oldWindow);

  int tag_ = 0;
  Rect frame_;
  bool hidden_ = false;
  double alpha_ = 1;
  bool userInteractionEnabled_ = true;
  std::vector<std::shared_ptr<UIView>> subviews_;
  UIView* superview_ = nullptr;
  UIWindow* hostingWindow_ = nullptr;
  UIViewController* owningController_ = nullptr;
};

}  // namespace zol
