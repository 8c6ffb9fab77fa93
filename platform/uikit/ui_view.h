#pragma once
// UIView of the headless UIKit model. Main thread only.
// Ownership as under ARC: a view owns its subviews; superview and window are weak.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_profile.h"
#include "platform/uikit/animation_timeline.h"
#include "platform/uikit/geometry.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_gesture_recognizer.h"
#include "platform/value.h"

namespace zol {

class UIWindow;
class UIViewController;

enum class UISemanticContentAttribute { Unspecified, ForceLeftToRight, ForceRightToLeft };

// What is on screen right now (CALayer.presentationLayer): model values with the
// running animations applied at the clock's current time.
struct PresentationState {
  double alpha = 1;
  Rect frame;
  Transform transform;
};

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

  // Model values. Inside an animation block a change is animated from the current
  // presentation value; subclasses overriding setFrame call the base.
  const Rect& frame() const { return frame_; }
  virtual void setFrame(Rect frame);
  Rect bounds() const { return Rect{{0, 0}, frame_.size}; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  const Transform& transform() const { return transform_; }
  void setTransform(Transform transform);
  PresentationState presentation() const;
  bool hasRunningAnimations() const;
  void removeAllAnimations() { animations_.clear(); }

  // UIView animateWithDuration:animations:completion: on UIRunLoop::main(). The
  // completion runs exactly once, on the main queue, after the animations ended.
  static void animate(double durationSeconds, const std::function<void()>& animations,
                      AnimationTimeline::Completion completion = nullptr,
                      AnimationCurve curve = AnimationCurve::EaseInOut);
  // Changes made inside `animations` follow `timeline` (transitions, interactive ones).
  static void animateOnTimeline(const std::shared_ptr<AnimationTimeline>& timeline,
                                const std::function<void()>& animations);
  static void performWithoutAnimation(const std::function<void()>& changes);

  // What the view's layer draws: a background (none: clear), rounded corners and,
  // with clipsToBounds, its subviews cut to its rounded bounds.
  const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = color; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius > 0 ? radius : 0; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }

  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden) { hidden_ = hidden; }
  bool userInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  UISemanticContentAttribute semanticContentAttribute() const { return semanticContentAttribute_; }
  void setSemanticContentAttribute(UISemanticContentAttribute attribute) { semanticContentAttribute_ = attribute; }
  bool accessibilityViewIsModal() const { return accessibilityViewIsModal_; }
  void setAccessibilityViewIsModal(bool modal) { accessibilityViewIsModal_ = modal; }

  // The deepest visible, interactive view containing `point` (in this view's
  // coordinates), front-most subviews first; null when none.
  virtual UIView* hitTest(Point point);
  // Performs the view's default action as an accessibility activation would;
  // false when the view has none (the device-control "tap").
  virtual bool accessibilityActivate() { return false; }
  // First responder model: text inputs become first responder; ending editing resigns.
  virtual bool canBecomeFirstResponder() const { return false; }
  bool isFirstResponder() const { return firstResponder_; }
  bool becomeFirstResponder();
  void resignFirstResponder() { firstResponder_ = false; }
  // Resigns the first responder inside this view (endEditing:).
  void endEditing();
  // Depth-first: this view or a descendant that is first responder.
  UIView* findFirstResponder();

  // Attached recognizers receive the touches that hit this view or a descendant.
  void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
  void removeGestureRecognizer(const UIGestureRecognizer& recognizer);
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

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

  // UIKit's safeAreaInsets: how far the window's safe area, the bars of the view
  // controllers the view lies in and their additionalSafeAreaInsets reach into its
  // bounds. Zero outside a window.
  EdgeInsets safeAreaInsets() const;
  // Called by the model when the view's safe-area insets changed: after a layout, a
  // bar shown or hidden, a move in the hierarchy, or new window insets or size.
  virtual void safeAreaInsetsDidChange() {}
  // Recomputes the insets of this view and its subviews; those whose insets changed
  // hear safeAreaInsetsDidChange (parents before their subviews).
  void updateSafeAreaInsets();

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
  // This view only; outside a window the insets are forgotten without a call.
  void refreshSafeAreaInsets();

  int tag_ = 0;
  Rect frame_;
  enum class AnimatedProperty { Alpha, Frame, Transform };
  struct PropertyAnimation {
    AnimatedProperty property;
    PresentationState from;
    PresentationState to;
    std::shared_ptr<AnimationTimeline> timeline;
  };
  void recordAnimation(AnimatedProperty property, const PresentationState& from);

  bool hidden_ = false;
  double alpha_ = 1;
  std::optional<UIColor> backgroundColor_;
  double cornerRadius_ = 0;
  bool clipsToBounds_ = false;
  Transform transform_;
  bool userInteractionEnabled_ = true;
  bool accessibilityViewIsModal_ = false;
  UISemanticContentAttribute semanticContentAttribute_ = UISemanticContentAttribute::Unspecified;
  bool firstResponder_ = false;
  std::vector<PropertyAnimation> animations_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
  UIView* superview_ = nullptr;
  UIWindow* hostingWindow_ = nullptr;
  UIViewController* owningController_ = nullptr;
  EdgeInsets lastSafeAreaInsets_;
};

}  // namespace zol
