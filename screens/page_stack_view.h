#pragma once
// PageStackView: a native navigation stack of PageViews. Reconciles the declared
// children with a UINavigationController (pushed screens) and the modals it presents,
// and reports "finishTransitioning". Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/script/component_view.h"
#include "platform/uikit/ui_navigation_controller.h"

namespace zol {

class PageView;
class PageController;
class NavStackController;
class StackGestures;
class StackTransitionAnimator;

class PageStackView : public ComponentView, public UINavigationControllerDelegate {
 public:
  PageStackView(ComponentContext& context, int tag);
  ~PageStackView() override;

  UIView& view() override { return *view_; }
  NavStackController& navigationController() const { return *nav_; }
  // Back gestures, the transition object and script-driven pops.
  StackGestures& gestures() const { return *gestures_; }
  const std::vector<PageView*>& screens() const { return children_; }
  // The modals this stack presented, in presentation order.
  const std::vector<std::shared_ptr<UIViewController>>& presentedModals() const { return presented_; }
  bool isUpdatingModals() const { return updatingModals_; }
  // The declared order of `screen`: its place among the children, or, for a screen
  // the script application already removed, its place when last reconciled; -1.
  int declaredIndex(const PageView* screen) const;

  // A screen that goes away while still a child (the view layer destroyed it).
  void forgetScreen(const PageView* screen);

  void mountChild(ComponentView& child, std::size_t index) override;
  void unmountChild(ComponentView& child, std::size_t index) override;
  void childWillUnmountInTransaction(ComponentView& child) override;
  void prepareForRecycle() override;
  void invalidate() override;

  // Attaches to the nearest ancestor controller when possible, then reconciles.
  void attachAndReconcile();
  // Builds the push and modal lists from the children and applies them.
  void reconcile();
  // A child's activity state changed.
  void childActivityStateChanged() { reconcile(); }
  // The user dismissed `controller` (sheet swipe-down, tapBack on a modal).
  void userDismissedModal(UIViewController& controller);
  void updateWindowTraits();
  // The navigation controller finished a transition.
  void navigationTransitionEnded();

  // The user's back button, as tapped: pops the top screen (the rules of the screen
  // leaving apply). False when there is nothing to go back to.
  bool goBack();

  // UINavigationControllerDelegate
  void willShowViewController(UINavigationController&, UIViewController&, bool animated) override;
  void didShowViewController(UINavigationController&, UIViewController&, bool animated) override;
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForOperation(
      UINavigationController&, UINavigationControllerOperation operation, UIViewController& from,
      UIViewController& to) override;
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForAnimationController(
      UINavigationController&, UIViewControllerAnimatedTransitioning&) override;

 protected:
  void applyProperty(std::string_view name, const Value& value) override;

 private:
  void scheduleReconcile();
  void applyPushList(const std::vector<std::shared_ptr<UIViewController>>& list);
  void applyModalList(const std::vector<std::shared_ptr<UIViewController>>& list);
  bool popMustBePrevented(UIViewController& from, UIViewController& to) const;
  void layoutNativeViews();
  bool isInWindow() const { return view_->window() != nullptr; }
  std::shared_ptr<NavStackController> makeNavigationController();
  // The modals of a use that ends, the one still being presented included.
  void dismissModalsWithoutAnimation();

  std::shared_ptr<UIView> view_;
  std::shared_ptr<NavStackController> nav_;
  std::vector<PageView*> children_;
  std::vector<const PageView*> lastDeclared_;
  std::vector<std::shared_ptr<UIViewController>> presented_;
  // The modal on its way in (presented_ holds it once shown).
  std::weak_ptr<UIViewController> modalBeingPresented_;
  bool preventReattachmentOfDismissedScreens_ = true;
  bool preventReattachmentOfDismissedModals_ = true;
  bool updatingModals_ = false;
  std::uint64_t modalGeneration_ = 0;
  bool modalsUpdateScheduled_ = false;
  bool pushUpdatePending_ = false;
  bool reconcileScheduled_ = false;
  bool invalidated_ = false;
  std::unique_ptr<StackGestures> gestures_;
  std::weak_ptr<StackTransitionAnimator> lastAnimator_;
  // The pop being prevented, between choosing its animator and its interaction.
  std::weak_ptr<UIViewController> preventedLeaving_;
  std::weak_ptr<UIViewController> preventedDestination_;
  Value nativeContainerBackgroundColor_;
  // Renewed for each use: pending work of an earlier use finds its token expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol
