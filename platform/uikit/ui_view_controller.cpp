/*
 * Runs the life of a screen: loads its view on first use, links it to child and presented
 * controllers, and drives presentation, dismissal and the appearance callbacks. Presenting and
 * dismissing both build a transition context, begin the appearance changes, install a completion
 * handler and start the context; the handler clears the transition state, ends the appearance
 * changes and then runs follow-up work. Children and the presented controller are owned, while the
 * links back to parent and presenter are raw and cleared by hand. Appearance changes pass down to
 * children whose views lie in this view, and a four-state machine drops repeated calls.
 */
#include "platform/uikit/ui_view_controller.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/uikit/ui_default_transition_animator.h"
#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_tab_bar.h"
#include "platform/uikit/ui_window.h"

namespace zol {

namespace {
// The view that hosts a presentation (UIKit's transition view).
class UITransitionView : public UIView {
 public:
  using UIView::UIView;
  std::string className() const override { return "UITransitionView"; }
};
}  // namespace

UIViewController::~UIViewController() {
  // The view may outlive this controller or already belong to another one, whose claim must stay.
  if (view_ && view_->viewController() == this) view_->setOwningController(nullptr);
  for (auto& child : children_) child->parent_ = nullptr;
  if (presented_ && presented_->presenting_ == this) presented_->presenting_ = nullptr;
}

UIView& UIViewController::view() { return *viewPointer(); }

std::shared_ptr<UIView> UIViewController::viewPointer() {
  if (!view_) {
    loadView();
    // Covers an override of loadView that sets no view. view_ is filled before viewDidLoad, so
    // using view() there does not load again.
    if (!view_) setView(std::make_shared<UIView>());
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  if (view_ && view_->viewController() == this) view_->setOwningController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setOwningController(this);
}

void UIViewController::loadView() { setView(std::make_shared<UIView>()); }

std::shared_ptr<UITabBarItem> UIViewController::tabBarItemPointer() {
  if (!tabBarItem_) {
    tabBarItem_ = std::make_shared<UITabBarItem>();
    tabBarItem_->title = title_;
  }
  return tabBarItem_;
}

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child) {
  if (!child || child->parent_ == this) return;
  child->removeFromParentViewController();
  // As in UIKit, only the "will" call is made here; the container calls
  // didMoveToParentViewController once the child's view is in place. Removal is the mirror image:
  // it makes only the "did" call, with null.
  child->willMoveToParentViewController(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController() {
  if (!parent_) return;
  // The parent's list may hold the last reference, and the callback below still needs this object.
  auto self = shared_from_this();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

UINavigationController* UIViewController::navigationController() const {
  for (UIViewController* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
    if (auto* navigation = dynamic_cast<UINavigationController*>(ancestor)) return navigation;
  }
  return nullptr;
}

UIWindow* UIViewController::hostWindow() const {
  // Reads view_ rather than view(), so asking for the window does not load a view. Without one in
  // a window, the parent and then the presenter answer.
  if (view_ && view_->window()) return view_->window();
  if (parent_) return parent_->hostWindow();
  if (presenting_) return presenting_->hostWindow();
  return nullptr;
}

UIPresentationController* UIViewController::presentationController() {
  // The style may be set after this object was first asked for, so an outdated one is replaced.
  // While presented it is kept, because it holds the container view that the dismissal must
  // remove.
  bool stale = presentationController_ && !presenting_ &&
               presentationController_->presentationStyle() != presentationStyle_;
  if (!presentationController_ || stale) {
    presentationController_ = std::make_shared<UIPresentationController>(*this, presentationStyle_);
  }
  return presentationController_.get();
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion) {
  if (!controller) return;
  if (presented_) {
    log::warning("UIKit", "Attempt to present " + controller->className() + " on " + className() +
                              " which is already presenting " + presented_->className());
    return;
  }
  UIWindow* window = hostWindow();
  // hostWindow() can find a window through the parent or presenter, so this controller's own view
  // is checked too.
  if (!window || !view_ || !view_->window()) {
    log::warning("UIKit", "Attempt to present " + controller->className() + " on " + className() +
                              " whose view is not in the window hierarchy");
    return;
  }
  auto self = shared_from_this();
  UIPresentationController* presentation = controller->presentationController();
  Rect area = window->bounds();
  if (presentation->isSheet()) {
    // A sheet's container starts 10 points below the top safe area: in a window 844 high with a
    // top inset of 47 it begins at 57 and is 787 high. The max keeps the height from going
    // negative in a very low window.
    double top = window->safeAreaInsets().top + 10;
    area = Rect::make(0, top, area.size.width, std::max(0.0, area.size.height - top));
  }
  auto container = std::make_shared<UITransitionView>(area);
  window->addSubview(container);
  presentation->setContainerView(container);

  // Both links are set before any appearance callback runs, so the callbacks already see the
  // presentation.
  controller->presenting_ = this;
  presented_ = controller;
  controller->beingPresented_ = true;
  // A presenter that stays visible behind the presented view gets no appearance callbacks and no
  // transition context.
  bool hidesPresenter = presentationHidesPresenter(controller->presentationStyle_);
  auto context = std::make_shared<UIViewControllerTransitionContext>(self, controller, container, animated);
  context->setFinalFrame(presentation->frameOfPresentedViewInContainerView());
  controller->transition_ = context;
  if (hidesPresenter) transition_ = context;
  if (hidesPresenter) beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  // The shared pointers keep both controllers alive until the end. The context is captured raw
  // because it stores this handler: a shared pointer would make it own itself.
  context->setCompletionHandler([self, controller, hidesPresenter, raw = context.get(),
                                 completion = std::move(completion)](bool) {
    controller->beingPresented_ = false;
    controller->transition_.reset();
    if (hidesPresenter) self->transition_.reset();
    controller->endAppearanceTransition();
    if (hidesPresenter) self->endAppearanceTransition();
    // Follow-up work may present or dismiss again: only now is the presentation over.
    raw->runAlongsideCompletions();
    if (completion) completion();
  });
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
  if (animated) {
    animator = std::make_shared<UIDefaultTransitionAnimator>(UIDefaultTransitionAnimator::Kind::Present,
                                                             controller->modalTransitionStyle());
  }
  context->start(animator, nullptr);
}

void UIViewController::dismissViewController(bool animated, std::function<void()> completion) {
  if (!presented_) {
    // A controller that presents nothing asks its presenter to dismiss it. If A presents B and B
    // presents C, a call on B removes only C; once C is gone, a call on B reaches A and removes B.
    if (presenting_) {
      presenting_->dismissViewController(animated, std::move(completion));
    } else if (completion) {
      completion();
    }
    return;
  }
  dismissPresented(animated, nullptr, std::move(completion));
}

void UIViewController::dismissPresented(bool animated,
                                        std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                        std::function<void()> completion) {
  auto self = shared_from_this();
  auto dismissed = presented_;
  if (dismissed->beingDismissed_) {
    // Already leaving: finish together with the running dismissal.
    if (dismissed->transition_ && completion) {
      dismissed->transition_->animateAlongsideTransition(nullptr, [completion](auto&) { completion(); });
    }
    return;
  }
  std::vector<std::shared_ptr<UIViewController>> chain;  // top-most first
  // Everything stacked above goes too: if A presents B and B presents C, dismissing from A gives
  // the chain [C, B] and C is the top.
  for (auto c = dismissed; c; c = c->presented_) chain.insert(chain.begin(), c);
  auto top = chain.front();
  // Taken from the lowest controller of the chain, since that one covers this presenter, whatever
  // the style of those above it.
  bool revealsPresenter = presentationHidesPresenter(dismissed->presentationStyle_);
  // The context needs a container even when the top controller has none; an empty one outside the
  // window then serves.
  auto container = top->presentationController()->containerView()
                       ? top->presentationController()->containerView()->shared_from_this()
                       : std::make_shared<UITransitionView>(Rect{});
  auto context = std::make_shared<UIViewControllerTransitionContext>(top, nullptr, container, animated);
  for (auto& c : chain) {
    // Marks the whole chain before any callback runs, so a second dismissal started from one joins
    // this one.
    c->beingDismissed_ = true;
    c->transition_ = context;
  }
  if (revealsPresenter) transition_ = context;
  context->setInteractive(interaction != nullptr);
  // Those leaving hear viewWillDisappear, top-most first, before the presenter hears
  // viewWillAppear.
  for (auto& c : chain) c->beginAppearanceTransition(false, animated);
  if (revealsPresenter) beginAppearanceTransition(true, animated);
  context->setCompletionHandler([self, chain, revealsPresenter, raw = context.get(),
                                 completion = std::move(completion)](bool didComplete) {
    for (auto& c : chain) {
      c->beingDismissed_ = false;
      c->transition_.reset();
    }
    if (revealsPresenter) self->transition_.reset();
    if (!didComplete) {
      // The user let go: the presentation stays.
      for (auto& c : chain) c->beginAppearanceTransition(true, true);
      if (revealsPresenter) self->beginAppearanceTransition(false, true);
      for (auto& c : chain) c->endAppearanceTransition();
      if (revealsPresenter) self->endAppearanceTransition();
      raw->runAlongsideCompletions();
      return;
    }
    for (auto& c : chain) {
      // Reads the field, because presentationController() would create an object where none
      // exists.
      if (auto* presentation = c->presentationController_.get(); presentation && presentation->containerView()) {
        // Taking the views out of the window here starts no second round of callbacks:
        // viewDidMoveToWindow acts only on the Appeared state, and these are Disappearing.
        presentation->containerView()->removeFromSuperview();
        presentation->setContainerView(nullptr);
      }
      // `chain` now holds the controllers, so cutting the links cannot destroy one before its
      // viewDidDisappear.
      c->presented_.reset();
      c->presenting_ = nullptr;
    }
    self->presented_.reset();
    for (auto& c : chain) c->endAppearanceTransition();
    if (revealsPresenter) self->endAppearanceTransition();
    // Work waiting for the dismissal (a presentation in its place, a joined dismiss)
    // needs the presenter free: it runs once the dismissal has really finished.
    raw->runAlongsideCompletions();
    if (completion) completion();
  });
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
  if (animated) {
    animator = std::make_shared<UIDefaultTransitionAnimator>(UIDefaultTransitionAnimator::Kind::Dismiss,
                                                             top->modalTransitionStyle());
  }
  context->start(animator, std::move(interaction));
}

UIViewControllerTransitionCoordinator* UIViewController::transitionCoordinator() const {
  // A completed context may still be stored for a moment and is not handed out. Asking the parent
  // lets a child follow its container's transition.
  if (transition_ && !transition_->isCompleted()) return transition_.get();
  if (parent_) return parent_->transitionCoordinator();
  return nullptr;
}

// Opens an appearance change that endAppearanceTransition closes. A repeated call in the same
// direction does nothing, but the opposite direction is accepted midway, as a cancelled dismissal
// needs.
void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  if (isAppearing) {
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    appearance_ = AppearanceState::Appearing;
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    appearance_ = AppearanceState::Disappearing;
  }
  appearanceAnimated_ = animated;
  auto self = shared_from_this();
  if (isAppearing) {
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  // Collected after this controller's own callback, which may add child views. The list is kept so
  // that the end call reaches the same children even if the hierarchy changes in between; weak
  // references let a removed child go.
  appearanceChildren_.clear();
  for (UIViewController* child : childViewControllersForAppearance()) {
    appearanceChildren_.push_back(child->weak_from_this());
  }
  for (auto& weak : appearanceChildren_) {
    if (auto child = weak.lock()) child->beginAppearanceTransition(isAppearing, animated);
  }
}

void UIViewController::endAppearanceTransition() {
  auto self = shared_from_this();
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    // Without an open transition there is nothing to end, so a stray or second call sends no
    // callback.
    return;
  }
  // Moved into a local first, since a callback may begin a new transition and fill the member
  // again during the loop.
  auto children = std::move(appearanceChildren_);
  appearanceChildren_.clear();
  for (auto& weak : children) {
    if (auto child = weak.lock()) child->endAppearanceTransition();
  }
}

std::vector<UIViewController*> UIViewController::childViewControllersForAppearance() const {
  std::vector<UIViewController*> shown;
  if (!view_) return shown;
  for (const auto& child : children_) {
    // A child that is loaded but off screen, such as one in an unselected tab, is left out and
    // hears nothing. Checking isViewLoaded() first avoids using a null view.
    if (child->isViewLoaded() && child->view_->isDescendantOf(*view_)) shown.push_back(child.get());
  }
  return shown;
}

void UIViewController::viewDidMoveToWindow() {
  bool inWindow = view_ && view_->window();
  // Handles a view put into a window outside a transition: both halves run at once, unanimated.
  // During a transition the state is Appearing or Disappearing, so neither branch runs and the
  // transition's own end call finishes the job.
  if (inWindow && appearance_ == AppearanceState::Disappeared) {
    beginAppearanceTransition(true, false);
    endAppearanceTransition();
  } else if (!inWindow && appearance_ == AppearanceState::Appeared) {
    beginAppearanceTransition(false, false);
    endAppearanceTransition();
  }
}

void UIViewController::setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) {
  if (overrideStyle_ == style) return;
  overrideStyle_ = style;
  propagateTraitChange();
}

UIUserInterfaceStyle UIViewController::userInterfaceStyle() const {
  // The nearest setting wins: this controller's override, then the parent's answer, the
  // presenter's, the window's, and Light when there is no window.
  if (overrideStyle_ != UIUserInterfaceStyle::Unspecified) return overrideStyle_;
  if (parent_) return parent_->userInterfaceStyle();
  if (presenting_) return presenting_->userInterfaceStyle();
  if (UIWindow* window = hostWindow()) return window->userInterfaceStyle();
  return UIUserInterfaceStyle::Light;
}

void UIViewController::propagateTraitChange() {
  auto self = shared_from_this();
  traitCollectionDidChange();
  // Copied, as a callback may add or remove children during the loop.
  auto children = children_;
  for (auto& child : children) child->propagateTraitChange();
  if (auto presented = presented_) presented->propagateTraitChange();
}

void UIViewController::setAdditionalSafeAreaInsets(EdgeInsets insets) {
  if (additionalSafeAreaInsets_ == insets) return;
  additionalSafeAreaInsets_ = insets;
  if (view_) view_->updateSafeAreaInsets();
}

UIViewController* UIViewController::traitDecidingChild() const {
  // Only the last child is asked. If it declines, this controller answers itself, even if an
  // earlier child would decide.
  if (children_.empty() || !children_.back()->decidesWindowTraits()) return nullptr;
  return children_.back().get();
}

UIInterfaceOrientationMask UIViewController::supportedInterfaceOrientations() const {
  // Goes down through deciding children until one has none; that one's own answer, by default all
  // but upside down, is used.
  if (UIViewController* child = traitDecidingChild()) return child->supportedInterfaceOrientations();
  return kUIInterfaceOrientationMaskAllButUpsideDown;
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
  // Without a window the request is dropped, not kept for later.
  if (UIWindow* window = hostWindow()) window->statusBarAppearanceNeedsUpdate();
}

void UIViewController::setNeedsUpdateOfHomeIndicatorAutoHidden() {
  if (UIWindow* window = hostWindow()) window->homeIndicatorNeedsUpdate();
}

void UIViewController::setNeedsUpdateOfSupportedInterfaceOrientations() {
  if (UIWindow* window = hostWindow()) window->attemptRotationToDeviceOrientation();
}

Value UIViewController::describeTree() const {
  Value node = Value::object();
  node["class"] = className();
  Value details = describeDetails();
  // Merged before the children and the presented controller are written, so those entries replace
  // details of the same name. Details that are not an object are ignored.
  if (details.is_object()) node.update(details);
  if (!children_.empty()) {
    Value children = Value::array();
    for (const auto& child : children_) children.push_back(child->describeTree());
    node["children"] = std::move(children);
  }
  if (presented_) node["presented"] = presented_->describeTree();
  return node;
}

}  // namespace zol
