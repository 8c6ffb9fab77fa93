/*
 * Turns the appearance, layout and containment callbacks of one screen's controller into events
 * for its PageView. A transition runs from a will callback to a did callback; swiping_,
 * shouldNotify_, closing_ and goingForward_ carry its state between them, and the did callbacks
 * reset the first two. Between the ends a display link samples a probe view for progress. Window
 * trait queries are settled by traitOwner, which names the controller whose properties count.
 * screen_ can be null, so the callbacks test it.
 */
#include "screens/page_controller.h"

#include <algorithm>

#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_snapshot_view.h"
#include "platform/uikit/ui_window.h"
#include "screens/header_configuration.h"
#include "screens/interaction_manager.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_stack_view.h"
#include "screens/page_sheet.h"
#include "screens/page_view.h"

namespace zol {

PageController::PageController(PageView& screen, std::shared_ptr<UIView> view) : screen_(&screen) {
  setView(std::move(view));
  // Serves only to be animated: its alpha runs along with a transition and is read back as
  // progress.
  probe_ = std::make_shared<UIView>(Rect::make(0, 0, 1, 1));
  probe_->setUserInteractionEnabled(false);
}

PageController::~PageController() { stopProgressSampling(); }

Value PageController::describeDetails() const {
  Value details = Value::object();
  if (screen_) {
    details["screenTag"] = screen_->tag();
    details["screenId"] = screen_->properties().screenId;
  } else {
    details["screenTag"] = nullptr;
  }
  return details;
}

void PageController::replaceViewWithSnapshot() {
  if (!isViewLoaded()) return;
  auto original = viewPointer();
  UIView* superview = original->superview();
  if (!original->window() || !superview) return;
  // A still picture of the leaving view, so a following pop animation shows its content.
  auto snapshot = snapshotView(*original);
  snapshot->setTag(original->tag());
  auto& siblings = superview->subviews();
  // The place is looked up while the original is still there. In [a, original, b] it is 1; the
  // snapshot goes in at 1, pushes the original to 2, and removal leaves [a, snapshot, b].
  std::size_t index = static_cast<std::size_t>(
      std::find(siblings.begin(), siblings.end(), original) - siblings.begin());
  // The snapshot takes over before the screen's view leaves, so no appearance
  // callbacks run for the swap.
  setView(snapshot);
  superview->insertSubview(snapshot, index);
  original->removeFromSuperview();
}

// Counts how many screens leave at once, from their declared places: leaving 4 with 1 as the new
// top gives 3. A difference below 2, an interactive transition or a missing stack gives 1.
void PageController::computeDismissCount() {
  auto* coordinator = transitionCoordinator();
  UINavigationController* navigation = navigationController();
  if ((coordinator && coordinator->isInteractive()) || !navigation || !screen_) {
    dismissCount_ = 1;
    return;
  }
  auto* stackController = dynamic_cast<NavStackController*>(navigation);
  PageStackView* stack = stackController ? stackController->stack() : nullptr;
  auto* top = dynamic_cast<PageController*>(navigation->topViewController());
  if (!stack || !top || !top->screen_) {
    dismissCount_ = 1;
    return;
  }
  int difference = stack->declaredIndex(screen_) - stack->declaredIndex(top->screen_);
  dismissCount_ = difference < 2 ? 1 : difference;
}

void PageController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                           std::function<void()> completion) {
  PageStackView* stack = !parentViewController() && screen_ ? screen_->stack() : nullptr;
  UIViewControllerTransitionCoordinator* running =
      stack ? stack->navigationController().transitionCoordinator() : nullptr;
  // Calls the base version directly, so the wait is not started again. The weak reference lets
  // this controller go before the transition ends, in which case nothing is presented.
  auto later = [weak = weak_from_this(), controller, animated, completion](UIViewControllerTransitionContext&) {
    if (auto self = weak.lock()) self->UIViewController::presentViewController(controller, animated, completion);
  };
  // If the coordinator does not accept the callback, the presentation goes ahead now instead of
  // being lost.
  if (running && running->animateAlongsideTransition(nullptr, later)) return;
  UIViewController::presentViewController(std::move(controller), animated, std::move(completion));
}

void PageController::viewWillAppear(bool /*animated*/) {
  // swiping_ is still set when a let-go swipe turns around. Swiping back sends willDisappear and
  // sets it; on release this callback comes as the second of the pair, sends nothing, and
  // viewDidAppear then reports gestureCancel.
  if (swiping_) {
    shouldNotify_ = false;
  } else {
    if (screen_) screen_->sheet().installBackdropTap();
    if (screen_) screen_->sendEvent("willAppear");
    if (auto* coordinator = transitionCoordinator(); coordinator && coordinator->isInteractive()) swiping_ = true;
  }
  goingForward_ = isBeingPresented() || isMovingToParentViewController();
  updateWindowTraits();
  if (shouldNotify_) {
    closing_ = false;
    if (screen_) screen_->sendTransitionProgress(0, false, goingForward_);
    startProgressSampling();
  }
}

void PageController::viewWillDisappear(bool /*animated*/) {
  // Taken now, while the navigation controller and its new top can still be reached;
  // viewDidDisappear sends the number.
  computeDismissCount();
  if (swiping_) {
    shouldNotify_ = false;
  } else {
    if (screen_ && screen_->properties().hideKeyboardOnSwipe) view().endEditing();
    if (screen_) screen_->sendEvent("willDisappear");
    if (auto* coordinator = transitionCoordinator(); coordinator && coordinator->isInteractive()) swiping_ = true;
  }
  // A screen covered by another stays in place and counts as forward; one being dismissed or
  // removed counts as backward.
  goingForward_ = !(isBeingDismissed() || isMovingFromParentViewController());
  if (shouldNotify_) {
    closing_ = true;
    if (screen_) screen_->sendTransitionProgress(0, true, goingForward_);
    startProgressSampling();
  }
}

void PageController::viewDidAppear(bool /*animated*/) {
  // Nothing is ever blocked before iOS 26, so releasing needs no version check.
  InteractionManager::shared().releaseInteractions();
  if (swiping_ && !shouldNotify_) {
    // The swipe that was hiding this screen was let go.
    if (screen_) screen_->sendEvent("gestureCancel");
    swiping_ = false;
    shouldNotify_ = true;
    return;
  }
  if (screen_) {
    screen_->sendEvent("appear");
    screen_->sendTransitionProgress(1, false, goingForward_);
  }
  swiping_ = false;
  shouldNotify_ = true;
}

void PageController::viewDidDisappear(bool /*animated*/) {
  // Keeps the controller alive to the end of the method, since the events and reconcile may drop
  // other references to it.
  auto self = shared_from_this();
  // With neither a parent nor a presenter the screen has left rather than been covered. If native
  // dismissal is prevented, the stack is reconciled before the event, and screen_ is tested again
  // after it.
  if (!parentViewController() && !presentingViewController() && screen_) {
    if (screen_->properties().preventNativeDismiss) {
      if (auto* stack = screen_->stack()) stack->reconcile();
      if (screen_) screen_->sendDismissCount("nativeDismissCancelled", dismissCount_);
    } else {
      screen_->sendDismissCount("dismissed", dismissCount_);
    }
  }
  // A screen that only began to show under a cancelled swipe gets no disappear, as its second will
  // callback was muted too.
  if (!(swiping_ && !shouldNotify_) && screen_) {
    screen_->sendEvent("disappear");
    screen_->sendTransitionProgress(1, true, goingForward_);
  }
  swiping_ = false;
  shouldNotify_ = true;
  InteractionManager::shared().releaseInteractions();
}

void PageController::viewDidLayoutSubviews() {
  if (!screen_) return;
  bool nativeModal = isNativeModal();
  if (nativeModal) screen_->sendHeaderHeight(headerHeight());
  auto* container = dynamic_cast<const ScreenContainerController*>(parentViewController());
  if (nativeModal || (container && container->screensShareLayoutState())) commitLayoutState(nativeModal);
}

void PageController::commitLayoutState(bool nativeModal) {
  const HeaderConfiguration* header = screen_->headerConfiguration();
  bool headerOverContent = header && (header->largeTitle() || header->translucent());
  // Content below an opaque header is shifted by the header height; under a large title, a
  // translucent header or in a native modal it is not.
  double offset = nativeModal || headerOverContent ? 0 : headerHeight();
  // Unchanged states end here, so the layout pass below cannot start another round.
  if (!screen_->commitLayoutState(LayoutState{view().bounds().size, {0, offset}})) return;
  if (UINavigationController* navigation = navigationController(); navigation && navigation->isViewLoaded()) {
    navigation->view().setNeedsLayout();
  }
}

void PageController::willMoveToParentViewController(UIViewController* parent) {
  // Containment outside a navigation transition marks the move as UIKit does.
  if (parent) {
    if (screen_) screen_->restoreInsetAdjustmentIfAsked();
    setMovingToParent(true);
    leavingByDeclaration_ = false;
    removedFromParent_ = false;
    return;
  }
  setMovingFromParent(true);
  if (isViewLoaded()) {
    // Held weakly, so a responder that is destroyed meanwhile is simply not focused again by
    // finishTransitioning.
    if (UIView* responder = view().findFirstResponder()) rememberedResponder_ = responder->weak_from_this();
  }
}

void PageController::didMoveToParentViewController(UIViewController* parent) {
  setMovingToParent(false);
  setMovingFromParent(false);
  if (!parent) {
    removedFromParent_ = !leavingByDeclaration_;
    leavingByDeclaration_ = false;
  }
}

void PageController::traitCollectionDidChange() {
  if (auto* modal = dynamic_cast<ModalPageView*>(screen_)) modal->userInterfaceStyleDidChange(userInterfaceStyle());
}

void PageController::finishTransitioning() {
  if (auto responder = rememberedResponder_.lock()) responder->becomeFirstResponder();
  rememberedResponder_.reset();
  updateWindowTraits();
}

void PageController::updateWindowTraits() {
  if (!screen_) return;
  UIView* root = isViewLoaded() ? &view() : nullptr;
  UIWindow* window = root ? root->window() : nullptr;
  if (!window) {
    // Without a window of its own view, the search climbs outwards, taking the presenter before
    // the parent at each step, and stops at the first loaded view in a window.
    for (UIViewController* c = this; c && !window; c = c->presentingViewController() ? c->presentingViewController()
                                                                                       : c->parentViewController()) {
      if (c->isViewLoaded()) window = c->view().window();
    }
  }
  // The qualifier is needed: the member of the same name hides the free function.
  if (window) zol::updateWindowTraits(screen_->environment(), *window);
}

double PageController::headerHeight() const {
  const UINavigationController* navigation = navigationController();
  // A modal screen has no navigation controller around it; its header may sit in its only child,
  // so that one is used if it is a navigation controller.
  if (!navigation && !parentViewController() && presentingViewController()) {
    const auto& children = childViewControllers();
    if (children.size() == 1) navigation = dynamic_cast<const UINavigationController*>(children.front().get());
  }
  if (!navigation || navigation->isNavigationBarHidden()) return 0;
  auto& bar = const_cast<UINavigationController*>(navigation)->navigationBar();
  // The lower edge of the bar, not just its height: a bar of 44 starting at y 59 gives 103.
  return bar.frame().size.height + bar.frame().origin.y;
}

void PageController::startProgressSampling() {
  auto* coordinator = transitionCoordinator();
  if (!coordinator || !coordinator->isAnimated()) return;
  stopProgressSampling();
  // The start value must be set outside the animation, so that only the change to 1 below is
  // animated, along with the transition.
  UIView::performWithoutAnimation([&] { probe_->setAlpha(0); });
  lastProgress_ = 0;
  auto probe = probe_;
  std::weak_ptr<UIViewController> weak = weak_from_this();
  coordinator->animateAlongsideTransition(
      [probe](UIViewControllerTransitionContext& context) {
        context.containerView().addSubview(probe);
        probe->setAlpha(1);
      },
      [weak](UIViewControllerTransitionContext&) {
        if (auto self = std::static_pointer_cast<PageController>(weak.lock())) self->stopProgressSampling();
      });
  displayLink_ = CADisplayLink::create([weak](CADisplayLink&) {
    if (auto self = std::static_pointer_cast<PageController>(weak.lock())) self->sampleProgress();
  });
  displayLink_->addToMainRunLoop();
}

void PageController::stopProgressSampling() {
  if (displayLink_) {
    displayLink_->setPaused(true);
    displayLink_->invalidate();
    displayLink_.reset();
  }
  if (probe_) probe_->removeFromSuperview();
}

void PageController::sampleProgress() {
  // presentation() gives the alpha on screen during the animation, where the model value is
  // already 1. Readings of 0, 0.25, 0.25, 1 send 0.25 once.
  double value = std::clamp(probe_->presentation().alpha, 0.0, 1.0);
  // The bounds are the transition's own start and end values, sent with its events.
  if (value == lastProgress_ || value <= 0 || value >= 1) return;
  lastProgress_ = value;
  if (screen_) screen_->sendTransitionProgress(lastProgress_, closing_, goingForward_);
}

UIStatusBarStyle PageController::preferredStatusBarStyle() const {
  const PageController* owner = traitOwner(*this, ScreenTrait::StatusBarStyle);
  const PageController* source = owner ? owner : this;
  std::string_view style = source->screen_ ? std::string_view(source->screen_->properties().statusBarStyle) : "auto";
  return statusBarStyleFor(style, source->userInterfaceStyle());
}

bool PageController::prefersStatusBarHidden() const {
  const PageController* owner = traitOwner(*this, ScreenTrait::StatusBarHidden);
  const PageController* source = owner ? owner : this;
  return source->screen_ && source->screen_->properties().statusBarHidden;
}

UIStatusBarAnimation PageController::preferredStatusBarUpdateAnimation() const {
  const PageController* owner = traitOwner(*this, ScreenTrait::StatusBarAnimation);
  // Unlike the style and hidden queries, no owner means a fixed default here, not this screen's
  // own property.
  if (!owner || !owner->screen_) return UIStatusBarAnimation::Fade;
  return statusBarAnimationFor(owner->screen_->properties().statusBarAnimation);
}

bool PageController::prefersHomeIndicatorAutoHidden() const {
  const PageController* owner = traitOwner(*this, ScreenTrait::HomeIndicator);
  const PageController* source = owner ? owner : this;
  return source->screen_ && source->screen_->properties().homeIndicatorHidden;
}

UIInterfaceOrientationMask PageController::supportedInterfaceOrientations() const {
  const PageController* owner = traitOwner(*this, ScreenTrait::Orientation);
  if (!owner || !owner->screen_) {
    // With no owner the device decides: only the pad idiom allows upside down.
    bool pad = screen_ && screen_->environment().device.idiom == "pad";
    return pad ? kUIInterfaceOrientationMaskAll : kUIInterfaceOrientationMaskAllButUpsideDown;
  }
  return orientationMaskFor(owner->screen_->properties().screenOrientation);
}

UIViewController* PageController::childViewControllerForStatusBarStyle() const {
  PageController* owner = traitOwner(*this, ScreenTrait::StatusBarStyle);
  // Null tells UIKit to ask this controller itself; returning this would point the query back at
  // the same controller.
  return owner == this ? nullptr : owner;
}

UIViewController* PageController::childViewControllerForStatusBarHidden() const {
  PageController* owner = traitOwner(*this, ScreenTrait::StatusBarHidden);
  return owner == this ? nullptr : owner;
}

UIViewController* PageController::childViewControllerForHomeIndicatorAutoHidden() const {
  PageController* owner = traitOwner(*this, ScreenTrait::HomeIndicator);
  return owner == this ? nullptr : owner;
}

}  // namespace zol
