/*
 * Keeps a stack of view controllers, shows the top one under a navigation bar and animates from
 * one top to the next. Pushes and pops build a new list and hand it to setViewControllers, which
 * works out who joins and who leaves, then either settles at once or calls runTransition. While
 * transition_ is set, these changes go into pending_ instead, and transitionEnded replays them in
 * order. stack_ holds the new list from the start of a transition, and the completion handler puts
 * the old one back if it is cancelled.
 */
#include "platform/uikit/ui_navigation_controller.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/uikit/ui_default_transition_animator.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_window.h"

namespace zol {

namespace {
bool listContains(const std::vector<std::shared_ptr<UIViewController>>& list, const UIViewController* controller) {
  return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == controller; });
}

// The navigation controller's root view; lays out bar and content on every pass.
class UILayoutContainerView : public UIView {
 public:
  explicit UILayoutContainerView(std::function<void()> onLayout) : onLayout_(std::move(onLayout)) {}
  std::string className() const override { return "UILayoutContainerView"; }
  void layoutSubviews() override {
    if (onLayout_) onLayout_();
  }
  // Where the bar goes depends on the window's insets.
  void didMoveToWindow() override {
    if (window() && onLayout_) onLayout_();
  }

 private:
  std::function<void()> onLayout_;
};

class UINavigationTransitionView : public UIView {
 public:
  std::string className() const override { return "UINavigationTransitionView"; }
};
}  // namespace

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root) {
  if (root) setViewControllers({std::move(root)}, false);
}

bool UINavigationController::contains(const UIViewController* controller) const {
  return listContains(stack_, controller);
}

void UINavigationController::loadView() {
  auto container = std::make_shared<UILayoutContainerView>([this] { layoutContent(); });
  content_ = std::make_shared<UINavigationTransitionView>();
  // The handler keeps a plain this, since bar_ belongs to this controller and a shared pointer
  // would form a cycle. A tap during a transition is dropped here, where popViewController would
  // queue it, so two quick taps on A, B, C remove only C.
  bar_ = std::make_shared<UINavigationBar>([this] {
    if (!isTransitioning() && stack_.size() > 1) popViewController(true);
  });
  container->addSubview(content_);
  container->addSubview(bar_);
  setView(container);
  updateNavigationBar();
}

UIView& UINavigationController::contentView() {
  // Calling view() makes loadView run if it has not yet, which creates content_.
  view();
  return *content_;
}

UINavigationBar& UINavigationController::navigationBar() {
  view();
  return *bar_;
}

void UINavigationController::layoutContent() {
  if (!content_ || !bar_) return;
  Rect bounds = view().bounds();
  // The bar first: the content's safe area depends on where it is.
  double top = 0;
  // The inset counts only when this view starts at or above its parent's top: with an inset of 50,
  // a view at y 0 gets its bar at 50, one at y 100 gets it at 0.
  if (UIWindow* window = view().window(); window && view().frame().origin.y <= 0) top = window->safeAreaInsets().top;
  bar_->setFrame(Rect::make(0, top, bounds.size.width, UINavigationBar::kHeight));
  bar_->setHidden(barHidden_);
  content_->setFrame(bounds);
  for (auto& subview : content_->subviews()) {
    // A child in the middle of an animation keeps its frame, or a layout pass would cut a running
    // push or pop short.
    if (!subview->hasRunningAnimations()) subview->setFrame(content_->bounds());
  }
  // The bar may have moved, shown or hidden without any child changing its frame.
  content_->updateSafeAreaInsets();
  viewDidLayoutSubviews();
}

// Works in window coordinates. With an area from 50 to 800 and a bar ending at 94, the result
// starts at 94 and is 706 high; a bar ending below 800 gives height 0, not a negative one.
Rect UINavigationController::safeAreaForChild(const UIViewController& /*child*/, Rect area) const {
  if (barHidden_ || !bar_ || !bar_->window()) return area;
  double barBottom = frameInWindow(*bar_).maxY();
  if (barBottom <= area.minY()) return area;
  double bottom = area.maxY();
  area.origin.y = std::min(barBottom, bottom);
  area.size.height = bottom - area.origin.y;
  return area;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
  barHidden_ = hidden;
  if (bar_) bar_->setHidden(hidden);
  if (isViewLoaded()) layoutContent();
}

void UINavigationController::updateNavigationBar() {
  // Before the view loads there is no bar; loadView calls this again once it has made one, so
  // earlier stack changes are not lost.
  if (!bar_) return;
  UIViewController* top = topViewController();
  bool canGoBack = stack_.size() > 1 && top && !top->navigationItem().hidesBackButton;
  bar_->showItem(top ? top->navigationItem().title : "", canGoBack);
  if (top) {
    UIViewController* previous = stack_.size() > 1 ? stack_[stack_.size() - 2].get() : nullptr;
    bar_->showItems(top->navigationItem(), previous ? backButtonTitleFor(previous->navigationItem()) : "");
  }
}

std::vector<UIViewController*> UINavigationController::childViewControllersForAppearance() const {
  if (UIViewController* top = topViewController(); top && top->isViewLoaded()) return {top};
  return {};
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated) {
  if (!controller) return;
  if (isTransitioning()) {
    // The queued call comes back through this method, so the duplicate check runs against the
    // stack as it is then.
    pending_.push_back([this, controller, animated] { pushViewController(controller, animated); });
    return;
  }
  if (contains(controller.get())) {
    log::error("UIKit", "Pushing the same view controller instance more than once is not supported");
    return;
  }
  auto list = stack_;
  list.push_back(std::move(controller));
  setViewControllers(std::move(list), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
  if (isTransitioning()) {
    pending_.push_back([this, animated] { popViewController(animated); });
    // Null here does not mean there was nothing to pop: the pop is queued and its result is lost.
    return nullptr;
  }
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  auto list = stack_;
  list.pop_back();
  setViewControllers(std::move(list), animated);
  return popped;
}

void UINavigationController::popToRootViewController(bool animated) {
  if (isTransitioning()) {
    pending_.push_back([this, animated] { popToRootViewController(animated); });
    return;
  }
  if (stack_.size() < 2) return;
  setViewControllers({stack_.front()}, animated);
}

void UINavigationController::popToViewController(UIViewController& controller, bool animated) {
  auto found = std::find_if(stack_.begin(), stack_.end(), [&](const auto& entry) { return entry.get() == &controller; });
  if (found == stack_.end()) return;
  // The end iterator is exclusive, so found + 1 keeps the target: going to B in A, B, C, D leaves
  // A, B. A target already on top gives the same list and so no transition.
  setViewControllers({stack_.begin(), found + 1}, animated);
}

std::shared_ptr<UIPercentDrivenInteractiveTransition> UINavigationController::beginInteractivePop() {
  if (isTransitioning() || stack_.size() < 2 || !isViewLoaded() || !view().window()) return nullptr;
  auto interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
  // runTransition picks this up during the call below, and it is cleared after so that later pops
  // run undriven. The isTransitioning check above matters for this: a queued pop would start after
  // the reset.
  pendingInteraction_ = interaction;
  popViewController(true);
  pendingInteraction_.reset();
  return interaction;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
  if (isTransitioning()) {
    pending_.push_back([this, controllers, animated] { setViewControllers(controllers, animated); });
    return;
  }
  // A controller listed twice is kept once, at its first place.
  std::vector<std::shared_ptr<UIViewController>> list;
  for (auto& controller : controllers) {
    if (controller && !listContains(list, controller.get())) list.push_back(controller);
  }
  auto self = shared_from_this();
  auto previous = stack_;
  std::shared_ptr<UIViewController> oldTop = previous.empty() ? nullptr : previous.back();
  std::shared_ptr<UIViewController> newTop = list.empty() ? nullptr : list.back();
  std::vector<std::shared_ptr<UIViewController>> removed;
  std::vector<std::shared_ptr<UIViewController>> added;
  for (auto& controller : previous) {
    if (!listContains(list, controller.get())) removed.push_back(controller);
  }
  for (auto& controller : list) {
    if (!listContains(previous, controller.get())) added.push_back(controller);
  }
  // Leaving controllers hear of it while stack_ still holds the old list; stack_ changes only
  // after the new ones have become children.
  for (auto& controller : removed) controller->willMoveToParentViewController(nullptr);
  for (auto& controller : added) addChildViewController(controller);
  stack_ = list;
  updateNavigationBar();

  bool shown = isViewLoaded() && view().window() && appearanceState() != AppearanceState::Disappeared;
  // No transition is needed when the top stays, nothing is on screen or the stack becomes empty.
  // From A, B, C to A, C the top is still C, so B leaves at once and nothing animates.
  if (newTop == oldTop || !shown || !newTop) {
    UIView& content = contentView();
    for (auto& controller : removed) {
      if (controller->isViewLoaded() && controller->view().superview() == &content) {
        controller->view().removeFromSuperview();
      }
      controller->removeFromParentViewController();
    }
    if (newTop && newTop != oldTop) {
      newTop->view().setFrame(content.bounds());
      content.addSubview(newTop->viewPointer());
    }
    for (auto& controller : added) controller->didMoveToParentViewController(this);
    viewControllersDidChange();
    return;
  }

  // Everything below the old top that goes away leaves at once; the old top leaves
  // with the transition.
  std::vector<std::shared_ptr<UIViewController>> leavingLater;
  for (auto& controller : removed) {
    if (controller == oldTop) {
      leavingLater.push_back(controller);
    } else {
      controller->removeFromParentViewController();
    }
  }
  runTransition(oldTop, newTop, std::move(previous), std::move(leavingLater), std::move(added), animated);
}

void UINavigationController::runTransition(std::shared_ptr<UIViewController> from,
                                           std::shared_ptr<UIViewController> to,
                                           std::vector<std::shared_ptr<UIViewController>> previous,
                                           std::vector<std::shared_ptr<UIViewController>> removed,
                                           std::vector<std::shared_ptr<UIViewController>> added, bool animated) {
  auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
  // The new top decides the direction: replacing A, B with A, C is a push because C is new,
  // although B leaves; A, B, C to A is a pop.
  bool isPush = !listContains(previous, to.get());
  auto operation = isPush ? UINavigationControllerOperation::Push : UINavigationControllerOperation::Pop;
  auto context = std::make_shared<UIViewControllerTransitionContext>(from, to, contentView().shared_from_this(), animated);
  // From here isTransitioning() is true, so a stack change made by the delegate or an appearance
  // callback is queued.
  transition_ = context;
  setTransitionContext(context);
  if (from) from->setTransitionContext(context);
  to->setTransitionContext(context);
  // As in UIKit, the delegate hearing of the change already finds its coordinator.
  if (delegate_) delegate_->willShowViewController(*this, *to, animated);
  bool fromLeaves = from && !removed.empty();
  bool toArrives = listContains(added, to.get());
  // The moving flags are set before the appearance calls begin and cleared after they end, so
  // those callbacks can tell joining or leaving the stack from merely being covered or uncovered.
  if (toArrives) to->setMovingToParent(true);
  if (fromLeaves) from->setMovingFromParent(true);
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
  // Without animation both stay null. The delegate's interaction is asked for only with its own
  // animator, and pendingInteraction_ fills in when it gives none, even for a custom animator.
  if (animated) {
    if (delegate_ && from) animator = delegate_->animationControllerForOperation(*this, operation, *from, *to);
    if (animator && delegate_) interaction = delegate_->interactionControllerForAnimationController(*this, *animator);
    if (!animator) {
      animator = std::make_shared<UIDefaultTransitionAnimator>(isPush ? UIDefaultTransitionAnimator::Kind::Push
                                                                      : UIDefaultTransitionAnimator::Kind::Pop);
    }
    if (!interaction) interaction = pendingInteraction_;
  }
  context->setInteractive(interaction != nullptr);
  if (from) from->beginAppearanceTransition(false, animated);
  to->beginAppearanceTransition(true, animated);

  // The handler holds self so the controller outlives the transition, a cycle through transition_
  // that the reset below breaks. raw is a plain pointer because the context would otherwise own
  // itself; it is used only before that reset.
  context->setCompletionHandler([self, from, to, previous, removed, added, fromLeaves, toArrives, animated,
                                 raw = context.get()](bool didComplete) {
    raw->runAlongsideCompletions();
    self->transition_.reset();
    self->setTransitionContext(nullptr);
    if (from) from->setTransitionContext(nullptr);
    to->setTransitionContext(nullptr);
    UIView& content = self->contentView();
    if (didComplete) {
      if (from && from->isViewLoaded() && from->view().superview() == &content) from->view().removeFromSuperview();
      for (auto& controller : removed) controller->removeFromParentViewController();
      if (from) from->endAppearanceTransition();
      to->endAppearanceTransition();
      for (auto& controller : added) controller->didMoveToParentViewController(self.get());
    } else {
      if (to->isViewLoaded() && to->view().superview() == &content) to->view().removeFromSuperview();
      self->stack_ = previous;
      for (auto& controller : added) controller->removeFromParentViewController();
      for (auto& controller : removed) controller->didMoveToParentViewController(self.get());
      self->updateNavigationBar();
      // The new top had begun to appear and the old one to disappear, so each gets the opposite
      // pair of calls to end in the state it started from.
      to->beginAppearanceTransition(false, true);
      to->endAppearanceTransition();
      if (from) {
        from->beginAppearanceTransition(true, true);
        from->endAppearanceTransition();
      }
    }
    if (toArrives) to->setMovingToParent(false);
    if (fromLeaves) from->setMovingFromParent(false);
    if (didComplete && self->delegate_) self->delegate_->didShowViewController(*self, *to, animated);
    self->transitionDidEnd(didComplete);
    self->viewControllersDidChange();
    // Comes last so that queued changes start from a settled stack, after the hooks above.
    self->transitionEnded();
  });
  context->start(animator, interaction);
}

void UINavigationController::transitionEnded() {
  // The list is moved out first because a change may start a new transition, and those after it
  // then queue themselves again. With push B and push C waiting, B's animation runs and C waits in
  // pending_ for it to end.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& change : pending) change();
}

Value UINavigationController::describeDetails() const {
  Value details = Value::object();
  details["depth"] = stack_.size();
  if (barHidden_) details["navigationBarHidden"] = true;
  if (isTransitioning()) details["transitioning"] = true;
  return details;
}

}  // namespace zol
