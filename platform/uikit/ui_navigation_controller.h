#pragma once
// UINavigationController of the headless UIKit model. Main thread only.
// Changes of the stack requested while a transition runs are applied, in order,
// when it ends. The delegate is not owned and must clear itself before it goes.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol {

enum class UINavigationControllerOperation { None, Push, Pop };

class UINavigationController;

class UINavigationControllerDelegate {
 public:
  virtual ~UINavigationControllerDelegate() = default;
  virtual void willShowViewController(UINavigationController&, UIViewController&, bool /*animated*/) {}
  virtual void didShowViewController(UINavigationController&, UIViewController&, bool /*animated*/) {}
  // A custom animator for the push or pop, or null for the system animation.
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForOperation(
      UINavigationController&, UINavigationControllerOperation, UIViewController& /*from*/, UIViewController& /*to*/) {
    return nullptr;
  }
  // Asked only for custom animators.
  virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForAnimationController(
      UINavigationController&, UIViewControllerAnimatedTransitioning&) {
    return nullptr;
  }
};

class UINavigationController : public UIViewController {
 public:
  UINavigationController() = default;
  explicit UINavigationController(std::shared_ptr<UIViewController> root);

  std::string className() const override { return "UINavigationController"; }

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
  UIViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  bool contains(const UIViewController* controller) const;
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
  void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
  std::shared_ptr<UIViewController> popViewController(bool animated);
  void popToRootViewController(bool animated);
  void popToViewController(UIViewController& controller, bool animated);
  // The swipe-back gesture: an animated pop driven by the returned transition (the
  // delegate's interaction controller wins when it gives one). Null when nothing can
  // be popped or a transition runs.
  std::shared_ptr<UIPercentDrivenInteractiveTransition> beginInteractivePop();
  bool isTransitioning() const { return transition_ != nullptr; }
  UIViewControllerTransitionContext* currentTransition() const { return transition_.get(); }

  UINavigationControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UINavigationControllerDelegate* delegate) { delegate_ = delegate; }

  UINavigationBar& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);
  // Refreshes the bar from the top item (after navigationItem changes).
  void updateNavigationBar();

  std::vector<UIViewController*> childViewControllersForAppearance() const override;
  Value describeDetails() const override;
  // A shown bar covers the top of its children's views down to its bottom edge.
  Rect safeAreaForChild(const UIViewController& child, Rect area) const override;

 protected:
  void loadView() override;
  // The view's layout pass: bar and content fill the view.
  virtual void layoutContent();
  // After every push/pop/set transition, completed or cancelled, before queued changes run.
  virtual void transitionDidEnd(bool /*completed*/) {}
  // After every change of the stack has settled (at once without a transition, else
  // when it ends, completed or cancelled).
  virtual void viewControllersDidChange() {}

 private:
  void runTransition(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                     std::vector<std::shared_ptr<UIViewController>> previous,
                     std::vector<std::shared_ptr<UIViewController>> removed,
                     std::vector<std::shared_ptr<UIViewController>> added, bool animated);
  void transitionEnded();
  UIView& contentView();

  std::vector<std::shared_ptr<UIViewController>> stack_;
  std::shared_ptr<UIViewControllerTransitionContext> transition_;
  std::vector<std::function<void()>> pending_;
  std::shared_ptr<UIPercentDrivenInteractiveTransition> pendingInteraction_;
  UINavigationControllerDelegate* delegate_ = nullptr;
  std::shared_ptr<UINavigationBar> bar_;
  std::shared_ptr<UIView> content_;
  bool barHidden_ = false;
};

}  // namespace zol
