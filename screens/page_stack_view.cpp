/*
 * Turns the declared child screens into a native navigation stack and a chain of modals. Mounts,
 * unmounts, window entry and finished transitions lead to reconcile, which splits the children
 * into a push list and a modal list and applies each if it differs from what is shown. Changes
 * that arrive during a transition set a pending flag and are reconciled when it ends. The same
 * class answers the navigation controller's questions about animations and prevented pops. Delayed
 * work checks a liveness token, which recycling replaces, so it cannot reach a later use.
 */
#include "screens/page_stack_view.h"

#include <algorithm>
#include <chrono>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_window.h"
#include "screens/interaction_manager.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/page_header_view.h"
#include "screens/page_view.h"
#include "screens/stack_gestures.h"
#include "screens/stack_transition_animator.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageStackView, true);

namespace {
constexpr const char* kCategory = "PageStackView";

// The stack's own view: attaches on entering a window, lays out the navigation view
// and blocks touches on itself while a transition runs (when asked to).
class PageStackNativeView : public UIView, public InteractionBlockable {
 public:
  // These callbacks capture the owning component, which empties them in its destructor.
  std::function<void()> onWindow;
  std::function<void()> onLayout;
  std::function<Value()> details;
  std::string className() const override { return "PageStackView"; }
  void didMoveToWindow() override {
    // A stack that leaves the window during a transition must not leave touches blocked.
    if (!window()) {
      InteractionManager::shared().releaseInteractions();
      return;
    }
    if (onWindow) onWindow();
  }
  void layoutSubviews() override {
    if (onLayout) onLayout();
  }
  Value describeDetails() const override {
    Value result = details ? details() : Value::object();
    if (InteractionManager::shared().blockedView() == this) result["blockedForTransition"] = true;
    return result;
  }

  void blockInteractions() override {
    // An attached recognizer means touches are already blocked, so a repeated call changes
    // nothing.
    if (swallower_->view()) return;
    if (!subviews().empty()) {
      // Remembers exactly which subview was disabled, since another may be in front when the block
      // is released.
      blockedSubview_ = subviews().front();
      subviews().front()->setUserInteractionEnabled(false);
    }
    addGestureRecognizer(swallower_);
  }
  void releaseInteractions() override {
    if (auto subview = blockedSubview_.lock()) subview->setUserInteractionEnabled(true);
    blockedSubview_.reset();
    if (swallower_->view()) removeGestureRecognizer(*swallower_);
  }

 private:
  std::shared_ptr<TouchSwallowingPanRecognizer> swallower_ = std::make_shared<TouchSwallowingPanRecognizer>();
  std::weak_ptr<UIView> blockedSubview_;
};

// The placeholder the navigation controller holds before the first screen arrives.
class PlaceholderController : public UIViewController {
 public:
  std::string className() const override { return "UIViewController"; }
};

// Compares identity and order, so the same controllers in another order count as a change.
bool sameControllers(const std::vector<std::shared_ptr<UIViewController>>& a,
                     const std::vector<std::shared_ptr<UIViewController>>& b) {
  return a == b;
}

bool contains(const std::vector<std::shared_ptr<UIViewController>>& list, const UIViewController* controller) {
  return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == controller; });
}

// Gives null for a null pointer, the placeholder and controllers of other kinds.
PageController* asPage(UIViewController* controller) { return dynamic_cast<PageController*>(controller); }
}  // namespace

PageStackView::PageStackView(ComponentContext& context, int tag) : ComponentView(context, tag) {
  auto view = std::make_shared<PageStackNativeView>();
  view->setTag(tag);
  view->onWindow = [this] { attachAndReconcile(); };
  view->onLayout = [this] { layoutNativeViews(); };
  view->details = [this] {
    Value details = Value::object();
    Value modals = Value::array();
    for (const auto& modal : presented_) {
      auto* page = asPage(modal.get());
      modals.push_back(page && page->screen() ? Value(page->screen()->tag()) : Value(nullptr));
    }
    details["presentedModals"] = std::move(modals);
    if (updatingModals_) details["updatingModals"] = true;
    if (gestures_ && gestures_->isSwipeBackBlocked()) details["swipeBackBlocked"] = true;
    if (gestures_ && gestures_->hasTransition()) details["interactiveTransition"] = true;
    return details;
  };
  view_ = view;
  nav_ = makeNavigationController();
  gestures_ = std::make_unique<StackGestures>(*this, context.environment());
}

PageStackView::~PageStackView() {
  auto* view = static_cast<PageStackNativeView*>(view_.get());
  view->onWindow = nullptr;
  view->onLayout = nullptr;
  view->details = nullptr;
  // The delegate goes before the views are taken apart, so the navigation controller cannot call
  // back into a half-destroyed stack.
  nav_->setDelegate(nullptr);
  nav_->detachStack();
  // The stack's screens leave the window with it.
  if (nav_->isViewLoaded()) nav_->view().removeFromSuperview();
  nav_->removeFromParentViewController();
  // The children are not owned here and may live on, so they must drop their pointer to this
  // stack.
  for (PageView* child : children_) child->setParentComponent(nullptr);
}

std::shared_ptr<NavStackController> PageStackView::makeNavigationController() {
  auto nav = std::make_shared<NavStackController>(this);
  nav->setDelegate(this);
  nav->setViewControllers({std::make_shared<PlaceholderController>()}, false);
  return nav;
}

// Falls back to the order of the last reconciliation, so a screen that has just been unmounted
// still has a position; -1 means it is in neither list.
int PageStackView::declaredIndex(const PageView* screen) const {
  auto found = std::find(children_.begin(), children_.end(), screen);
  if (found != children_.end()) return static_cast<int>(found - children_.begin());
  auto previous = std::find(lastDeclared_.begin(), lastDeclared_.end(), screen);
  if (previous != lastDeclared_.end()) return static_cast<int>(previous - lastDeclared_.begin());
  return -1;
}

void PageStackView::mountChild(ComponentView& child, std::size_t index) {
  auto* screen = dynamic_cast<PageView*>(&child);
  if (!screen) {
    log::error(kCategory, "ScreenStack only accepts children of type Screen");
    return;
  }
  // An index past the end appends: index 5 with two children inserts at 2.
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), screen);
  screen->setParentComponent(this);
  scheduleReconcile();
}

void PageStackView::unmountChild(ComponentView& child, std::size_t /*index*/) {
  auto* screen = dynamic_cast<PageView*>(&child);
  auto found = std::find(children_.begin(), children_.end(), screen);
  if (!screen || found == children_.end()) return;
  // Taken while the view is still in place, so the controller has something to show during its
  // exit after the real view is removed.
  if (PageController* controller = screen->controller()) controller->replaceViewWithSnapshot();
  children_.erase(found);
  screen->setParentComponent(nullptr);
  screen->view().removeFromSuperview();
  scheduleReconcile();
}

void PageStackView::childWillUnmountInTransaction(ComponentView& child) {
  if (auto* screen = dynamic_cast<PageView*>(&child)) screen->markForUnmountInCurrentTransaction();
}

void PageStackView::forgetScreen(const PageView* screen) {
  children_.erase(std::remove(children_.begin(), children_.end(), screen), children_.end());
  // Blanked rather than erased, so the other positions hold: forgetting B in A, B, C leaves C at
  // index 2.
  std::replace(lastDeclared_.begin(), lastDeclared_.end(), screen, static_cast<const PageView*>(nullptr));
}

// Several mounts and unmounts in one turn share a single posted reconciliation, which then sees
// the final list of children.
void PageStackView::scheduleReconcile() {
  if (reconcileScheduled_) return;
  reconcileScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  context().environment().dispatch.mainQueue()->post([this, alive] {
    if (alive.expired()) return;
    // Cleared before the work, so a change made during it can schedule another turn.
    reconcileScheduled_ = false;
    attachAndReconcile();
  });
}

void PageStackView::attachAndReconcile() {
  if (invalidated_) return;
  // The first attachment needs a window; once attached, the stack reconciles anyway, and the two
  // apply methods decide what can be done outside a window.
  if (!nav_->parentViewController() && !isInWindow()) return;
  // Fills the navigation controller before its view is added, so the real screens are in place
  // instead of the placeholder.
  reconcile();
  if (nav_->parentViewController()) return;
  UIViewController* parent = nullptr;
  // The nearest ancestor with a controller becomes the parent, and the window's root is the
  // fallback.
  for (UIView* ancestor = view_->superview(); ancestor && !parent; ancestor = ancestor->superview()) {
    parent = ancestor->viewController();
  }
  if (!parent) {
    if (UIWindow* window = view_->window()) parent = window->rootViewController();
  }
  if (!parent) return;
  // UIKit's containment order: add the child, add its view, then report the move.
  parent->addChildViewController(nav_);
  nav_->view().setFrame(view_->bounds());
  view_->addSubview(nav_->viewPointer());
  gestures_->install(*view_, nav_->view());
  nav_->didMoveToParentViewController(parent);
  // The second pass handles modals, which cannot be presented from the navigation controller until
  // it has a parent.
  reconcile();
}

void PageStackView::reconcile() {
  if (invalidated_) return;
  std::vector<std::shared_ptr<UIViewController>> pushList;
  std::vector<std::shared_ptr<UIViewController>> modalList;
  for (PageView* child : children_) {
    auto controller = child->controllerPointer();
    // Screens without a controller or with activity state 0 are left out of both lists.
    if (!controller || child->activityState() == 0) continue;
    // The first active screen becomes the root even if it is declared as a modal, because modals
    // need something to be presented from.
    if (pushList.empty()) {
      pushList.push_back(controller);
    } else if (child->isModal()) {
      // A modal the user has dismissed may still be declared for a while; skipping it keeps it
      // from coming straight back.
      if (preventReattachmentOfDismissedModals_ && controller->isRemovedFromParent()) continue;
      modalList.push_back(controller);
    } else {
      // The same holds for pushed screens, except those with preventNativeDismiss, which are put
      // back when they were removed.
      if (preventReattachmentOfDismissedScreens_ && controller->isRemovedFromParent() &&
          !child->properties().preventNativeDismiss) {
        continue;
      }
      pushList.push_back(controller);
    }
  }
  // Pushes come first, because the modal chain starts from the navigation controller.
  applyPushList(pushList);
  applyModalList(modalList);
  lastDeclared_.assign(children_.begin(), children_.end());
}

void PageStackView::applyPushList(const std::vector<std::shared_ptr<UIViewController>>& list) {
  // An empty list keeps the current controllers, and outside a window the change waits for a later
  // reconciliation.
  if (list.empty() || sameControllers(nav_->viewControllers(), list) || !isInWindow()) return;
  if (nav_->isTransitioning()) {
    // Changing the stack in mid-transition is put off; navigationTransitionEnded reconciles again.
    pushUpdatePending_ = true;
    return;
  }
  // Marked before the change, so the screens already know the reason when they disappear.
  for (const auto& controller : nav_->viewControllers()) {
    if (!contains(list, controller.get())) {
      if (auto* page = asPage(controller.get())) page->markLeavingByDeclaration();
    }
  }
  auto newTop = list.back();
  UIViewController* oldTopRaw = nav_->topViewController();
  // A strong reference, because the navigation controller may release the old top while it is
  // still needed below.
  auto oldTop = oldTopRaw ? oldTopRaw->shared_from_this() : nullptr;
  // With the same top, as in A, B to A, X, B, or with the placeholder on top, there is nothing to
  // animate.
  if (newTop == oldTop || !asPage(oldTop.get())) {
    nav_->setViewControllers(list, false);
  } else if (contains(list, oldTop.get())) {
    // The old top stays but is covered. If the new top was already in the stack, as in A, B to B,
    // A, this is a plain reorder without animation; A, B to A, B, C pushes C.
    if (nav_->contains(newTop.get())) {
      nav_->setViewControllers(list, false);
    } else {
      // Screens below the new top arrive unseen and the new top is pushed: one
      // animated change, as UIKit coalesces setting them and pushing in the same turn.
      nav_->setViewControllers(list, true);
    }
  } else {
    // From here the old top leaves, and the new screen's replaceAnimation chooses between a push
    // and a pop.
    auto* newScreen = asPage(newTop.get()) ? asPage(newTop.get())->screen() : nullptr;
    bool replaceByPush = newScreen && newScreen->properties().replaceAnimation == ReplaceAnimation::Push;
    if (!nav_->contains(newTop.get()) && replaceByPush) {
      // Animates only if the old top is on screen, since otherwise there is nothing to push over.
      nav_->setViewControllers(list, oldTop->isViewLoaded() && oldTop->view().window() != nullptr);
    } else {
      // The temporary stack below puts a screen under the old one, which would give it a back
      // button just as it leaves.
      if (nav_->viewControllers().size() == 1 && list.size() == 1) oldTop->navigationItem().hidesBackButton = true;
      auto withOldTop = list;
      // For A, B to A, C the stack briefly becomes A, C, B without animation, and popping B then
      // reveals C.
      withOldTop.push_back(oldTop);
      nav_->setViewControllers(withOldTop, false);
      nav_->popViewController(true);
    }
  }
}

void PageStackView::applyModalList(const std::vector<std::shared_ptr<UIViewController>>& list) {
  // Updates do not overlap: a request during one is noted and served when it ends.
  if (updatingModals_) {
    modalsUpdateScheduled_ = true;
    return;
  }
  if (sameControllers(presented_, list)) return;
  // A full-screen modal can take the stack's own view out of the window, so a visible last modal
  // also permits the update.
  bool lastPresentedShown = !presented_.empty() && presented_.back()->isViewLoaded() &&
                            presented_.back()->view().window() != nullptr;
  if (!isInWindow() && !lastPresentedShown) return;
  updatingModals_ = true;
  // Lets a delayed retry see that a newer update has taken over.
  ++modalGeneration_;

  std::size_t changeIndex = 0;
  // Finds the shared beginning. With A, B, C presented and A, D wanted, the index is 1: B and C
  // go, and D is presented from A. At index 0 the root is the navigation controller.
  while (changeIndex < presented_.size() && changeIndex < list.size() && presented_[changeIndex] == list[changeIndex]) {
    ++changeIndex;
  }
  struct Update {
    std::vector<std::shared_ptr<UIViewController>> list;
    std::size_t changeIndex;
    std::shared_ptr<UIViewController> changeRoot;
  };
  // Shared rather than copied, because changeRoot may still be replaced after the closures below
  // have captured it.
  auto update = std::make_shared<Update>(
      Update{list, changeIndex, changeIndex > 0 ? presented_[changeIndex - 1] : nav_});
  std::weak_ptr<bool> alive = alive_;

  auto afterTransitions = [this, alive] {
    if (alive.expired()) return;
    emitEvent("finishTransitioning", Value::object());
    // Cleared before reconciling, or applyModalList would just note the request again.
    updatingModals_ = false;
    if (modalsUpdateScheduled_) {
      modalsUpdateScheduled_ = false;
      reconcile();
    }
    updateWindowTraits();
  };

  auto present = [this, alive, update, afterTransitions] {
    if (alive.expired()) return;
    // Trimmed only once the dismissal is over, so a cancelled one leaves the list matching the
    // screen.
    if (presented_.size() > update->changeIndex) {
      presented_.erase(presented_.begin() + static_cast<std::ptrdiff_t>(update->changeIndex), presented_.end());
    }
    UIViewController& root = *update->changeRoot;
    // Ends the update when the root has left the hierarchy or nothing remains to be presented; a
    // pure dismissal finishes here.
    if ((!root.parentViewController() && !root.presentingViewController()) ||
        update->changeIndex >= update->list.size()) {
      afterTransitions();
      return;
    }
    auto previous = update->changeRoot;
    for (std::size_t i = update->changeIndex; i < update->list.size(); ++i) {
      auto controller = update->list[i];
      // Modals are not children of the navigation controller, so its style has to be handed over.
      controller->setOverrideUserInterfaceStyle(nav_->overrideUserInterfaceStyle());
      if (previous->isBeingDismissed()) {
        // Presenting from a controller on its way out would fail. A user dismissal
        // reconciles when it is reported (the mark below); any other dismissal is
        // followed by a fresh attempt once it is over, so the stack never stays stuck
        // updating modals.
        modalsUpdateScheduled_ = true;
        std::uint64_t generation = modalGeneration_;
        auto queue = context().environment().dispatch.mainQueue();
        auto retry = [this, alive, generation, queue] {
          // Posted so that the remaining callbacks of the dismissal run first; a stale generation
          // drops the retry.
          queue->post([this, alive, generation] {
            if (alive.expired() || generation != modalGeneration_) return;
            updatingModals_ = false;
            modalsUpdateScheduled_ = false;
            reconcile();
          });
        };
        if (auto* coordinator = previous->transitionCoordinator()) {
          coordinator->animateAlongsideTransition(nullptr, [retry](UIViewControllerTransitionContext&) { retry(); });
        } else {
          retry();
        }
        return;
      }
      bool last = i + 1 == update->list.size();
      auto* page = asPage(controller.get());
      // Only the last modal animates, so a chain of three appears in one movement.
      bool animated = last && page && page->screen() && page->screen()->properties().stackAnimation != StackAnimation::None;
      // Remembered until the completion runs, because presented_ does not list it yet and
      // recycling must still be able to find it.
      modalBeingPresented_ = controller;
      previous->presentViewController(controller, animated, [this, alive, controller, last, afterTransitions] {
        if (alive.expired()) return;
        modalBeingPresented_.reset();
        presented_.push_back(controller);
        // The update ends with the last completion, which keeps finishTransitioning to one event
        // for the chain.
        if (last) afterTransitions();
      });
      previous = controller;
    }
  };

  UIViewController* first = update->changeRoot->presentedViewController();
  // A controller that may not be dismissed is left alone.
  if (first && !first->isDismissible()) {
    present();
  } else if (!first || (asPage(first) && !contains(presented_, first))) {
    // Nothing is presented here, or the page presented is not one of this stack's. The new modals
    // then go on top of whatever the window shows last.
    UIWindow* window = view_->window();
    UIViewController* root = window ? window->rootViewController() : nullptr;
    UIViewController* top = root;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (top && top != root) {
      update->changeRoot = top->shared_from_this();
      // If that topmost controller is one of ours and no longer wanted, it is dismissed before the
      // new ones arrive.
      if (contains(presented_, top) && !contains(list, top)) {
        top->dismissViewController(true, present);
        return;
      }
    }
    present();
  } else if (first->isBeingDismissed()) {
    // A dismissal is already running, so the update waits for its outcome.
    if (auto* coordinator = first->transitionCoordinator()) {
      coordinator->animateAlongsideTransition(nullptr, [this, alive, present](UIViewControllerTransitionContext& context) {
        if (!context.transitionWasCancelled()) {
          present();
          return;
        }
        // The user let go: the modal stays presented, so the update starts over from it.
        if (alive.expired()) return;
        // Both flags are cleared so that the reconciliation can start a new update.
        updatingModals_ = false;
        modalsUpdateScheduled_ = false;
        reconcile();
      });
    } else {
      present();
    }
  } else {
    auto* page = asPage(first);
    // The leaving screen's own setting decides the animation; controllers that are not pages
    // animate.
    bool animated = !(page && page->screen() && page->screen()->properties().stackAnimation == StackAnimation::None);
    update->changeRoot->dismissViewController(animated, present);
  }
}

void PageStackView::userDismissedModal(UIViewController& controller) {
  updateWindowTraits();
  auto found = std::find_if(presented_.begin(), presented_.end(),
                            [&](const auto& entry) { return entry.get() == &controller; });
  // Whatever it presented went with it.
  presented_.erase(found, presented_.end());
  // Ends any update that was waiting on this dismissal, and the noted request below starts it
  // afresh.
  updatingModals_ = false;
  emitEvent("finishTransitioning", Value::object());
  if (modalsUpdateScheduled_) {
    modalsUpdateScheduled_ = false;
    reconcile();
  }
}

void PageStackView::updateWindowTraits() {
  // Qualified because the method of the same name hides the free function.
  if (UIWindow* window = view_->window()) zol::updateWindowTraits(context().environment(), *window);
}

void PageStackView::navigationTransitionEnded() {
  if (!pushUpdatePending_) return;
  pushUpdatePending_ = false;
  reconcile();
}

bool PageStackView::goBack() {
  // Refuses at the root and during a transition, which the caller sees as false.
  if (nav_->viewControllers().size() < 2 || nav_->isTransitioning()) return false;
  // Activates the bar's button, so the pop starts as it would from a user's tap.
  return nav_->navigationBar().backButton().accessibilityActivate();
}

void PageStackView::willShowViewController(UINavigationController&, UIViewController& controller, bool animated) {
  PageHeaderView::willShowViewController(controller, animated);
}

void PageStackView::didShowViewController(UINavigationController&, UIViewController&, bool) {
  emitEvent("finishTransitioning", Value::object());
  updateWindowTraits();
}

// Asks whether any screen that would leave forbids it, not just the top one. For A, B, C, D a pop
// from D to A checks B, C and D.
bool PageStackView::popMustBePrevented(UIViewController& from, UIViewController& to) const {
  auto* leaving = asPage(&from);
  auto* destination = asPage(&to);
  if (!leaving || !leaving->screen()) return false;
  auto leavingAt = std::find(children_.begin(), children_.end(), leaving->screen());
  // Screens the script application removed or put to rest leave as it asked.
  if (leavingAt == children_.end() || leaving->screen()->activityState() == 0) return false;
  auto destinationAt = destination && destination->screen()
                           ? std::find(children_.begin(), children_.end(), destination->screen())
                           : children_.end();
  // With an undeclared destination the check starts at the first child.
  auto begin = destinationAt == children_.end() ? children_.begin() : destinationAt + 1;
  for (auto it = begin; it <= leavingAt; ++it) {
    if ((*it)->properties().preventNativeDismiss) return true;
  }
  return false;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning> PageStackView::animationControllerForOperation(
    UINavigationController&, UINavigationControllerOperation operation, UIViewController& from, UIViewController& to) {
  bool pop = operation == UINavigationControllerOperation::Pop;
  // The screen that moves decides: the leaving one for a pop, the arriving one for a push.
  PageController* decider = asPage(pop ? &from : &to);
  const PageView* screen = decider ? decider->screen() : nullptr;
  bool prevent = pop && popMustBePrevented(from, to);
  // Anything recorded for an earlier operation must not cancel this one.
  preventedLeaving_.reset();
  preventedDestination_.reset();
  // Recorded only when the gestures have no transition of their own, as after a tap on the back
  // button.
  if (prevent && !gestures_->hasTransition()) {
    preventedLeaving_ = from.weak_from_this();
    preventedDestination_ = to.weak_from_this();
  }
  bool custom = screen && isCustomAnimation(screen->properties().stackAnimation);
  // Null selects the navigation controller's standard animation. A prevented pop needs an animator
  // of its own, because UIKit asks for an interaction controller only when it has one.
  if (!prevent && !gestures_->isFullWidthSwipeInProgress() && !custom && !gestures_->isScriptDriven()) return nullptr;
  auto animator = std::make_shared<StackTransitionAnimator>(operation, screen, gestures_->situationFor(screen));
  // Held weakly, so the next delegate call can recognise the animator without keeping it alive.
  lastAnimator_ = animator;
  return animator;
}

std::shared_ptr<UIViewControllerInteractiveTransitioning> PageStackView::interactionControllerForAnimationController(
    UINavigationController&, UIViewControllerAnimatedTransitioning& animatorRef) {
  auto animator = lastAnimator_.lock();
  // An animator other than the last one made here is treated as unknown.
  if (animator.get() != &animatorRef) animator.reset();
  // A transition driven by a gesture or by script goes ahead of the prevented pop.
  if (auto transition = gestures_->interactionFor(animator)) return transition;
  if (preventedLeaving_.expired()) return nullptr;
  // Moved out, so a prevented pop is cancelled and reported once.
  auto leavingWeak = std::exchange(preventedLeaving_, {});
  auto destinationWeak = std::exchange(preventedDestination_, {});
  std::weak_ptr<bool> alive = alive_;
  return gestures_->cancelPreventedPop(animator, [this, alive, leavingWeak, destinationWeak] {
    if (alive.expired()) return;
    // The declared stack is restored before the script is told.
    reconcile();
    auto leaving = std::static_pointer_cast<PageController>(leavingWeak.lock());
    auto destination = std::static_pointer_cast<PageController>(destinationWeak.lock());
    if (!leaving || !leaving->screen()) return;
    int count = 1;
    if (destination && destination->screen()) {
      // Counts the screens the pop would have removed: from D at index 3 to A at index 0 is 3. The
      // lower limit is 1.
      count = std::max(1, declaredIndex(leaving->screen()) - declaredIndex(destination->screen()));
    }
    leaving->screen()->sendDismissCount("nativeDismissCancelled", count);
  });
}

void PageStackView::applyProperty(std::string_view name, const Value& value) {
  // A null or a value of another type returns the setting to its default, true.
  auto boolean = [&](bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; };
  if (name == "iosPreventReattachmentOfDismissedScreens") {
    preventReattachmentOfDismissedScreens_ = boolean(true);
  } else if (name == "iosPreventReattachmentOfDismissedModals") {
    preventReattachmentOfDismissedModals_ = boolean(true);
  } else if (name == "nativeContainerBackgroundColor") {
    nativeContainerBackgroundColor_ = value;
  }
}

void PageStackView::layoutNativeViews() {
  // Setting an equal frame is avoided, since this runs in every layout pass.
  if (nav_->isViewLoaded() && nav_->view().frame() != view_->bounds()) nav_->view().setFrame(view_->bounds());
  for (const auto& modal : presented_) {
    // A modal on its way out is skipped, because setting its frame would disturb the dismissal.
    if (!modal->isViewLoaded() || modal->isBeingDismissed()) continue;
    UIView& modalView = modal->view();
    Rect target = modalView.superview() ? modalView.superview()->bounds() : view_->bounds();
    if (modalView.frame() != target) modalView.setFrame(target);
  }
}

void PageStackView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  // Work still pending for the use that ends (presentation completions, scheduled
  // reconciliations, a prevented pop's cancel) checks this token and must not reach
  // the next use.
  alive_ = std::make_shared<bool>(true);
  for (PageView* child : children_) child->setParentComponent(nullptr);
  children_.clear();
  lastDeclared_.clear();
  // Must run before the list and the pending modal are cleared, as it reads both.
  dismissModalsWithoutAnimation();
  presented_.clear();
  modalBeingPresented_.reset();
  // A transition under way is cancelled; without it the old navigation controller
  // would stay mid-transition.
  gestures_->reset();
  preventedLeaving_.reset();
  preventedDestination_.reset();
  // The callbacks that would have cleared these flags are cut off by the new token, so they are
  // reset by hand.
  updatingModals_ = false;
  modalsUpdateScheduled_ = false;
  pushUpdatePending_ = false;
  reconcileScheduled_ = false;
  preventReattachmentOfDismissedScreens_ = true;
  preventReattachmentOfDismissedModals_ = true;
  nativeContainerBackgroundColor_ = Value();
  if (nav_->isViewLoaded()) nav_->view().removeFromSuperview();
  nav_->removeFromParentViewController();
  // Detached before it is replaced, so late callbacks of the old controller do not reach the next
  // use.
  nav_->setDelegate(nullptr);
  nav_->detachStack();
  // The new controller has no parent yet, so the next attachAndReconcile attaches it and installs
  // the gestures again.
  nav_ = makeNavigationController();
}

void PageStackView::dismissModalsWithoutAnimation() {
  auto leaving = presented_;
  auto arriving = modalBeingPresented_.lock();
  // A modal still arriving is not in presented_, so it is added here.
  if (arriving && arriving->isBeingPresented()) leaving.push_back(arriving);
  if (leaving.empty()) return;
  // They form one chain: dismissing the first takes the others with it.
  auto first = leaving.front();
  // Holds the first modal strongly and does not capture the stack, so it can run after recycling.
  // The presenter is looked up when it runs.
  auto dismiss = [first] {
    if (UIViewController* presenter = first->presentingViewController()) presenter->dismissViewController(false);
  };
  UIViewControllerTransitionCoordinator* presentation =
      arriving && arriving->isBeingPresented() ? arriving->transitionCoordinator() : nullptr;
  if (presentation) {
    // A presentation cannot be taken back half-way: it goes once it is shown.
    presentation->animateAlongsideTransition(nullptr, [dismiss](UIViewControllerTransitionContext&) { dismiss(); });
  } else {
    dismiss();
  }
}

// From here on attachAndReconcile and reconcile return at once, including calls already posted.
void PageStackView::invalidate() { invalidated_ = true; }

}  // namespace zol
