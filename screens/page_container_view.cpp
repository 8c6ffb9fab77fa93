/*
 * Keeps view controller containment in step with the activity states of the mounted PageViews.
 * Mounting, unmounting and state changes meet in childrenDidChange, which runs updateContainer
 * until invalidate stops it. children_ holds the mounted screens in order and attached_ those
 * whose controllers updateContainer has put under controller_; the two may differ between updates.
 * The container's own controller joins the nearest ancestor controller when its view enters a
 * window, and leaves it on invalidation or destruction.
 */
#include "screens/page_container_view.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/uikit/ui_navigation_controller.h"
#include "screens/page_controller.h"
#include "screens/page_view.h"
#include "screens/screen_container_controller.h"

namespace zol {

ZOL_REGISTER_VIEW_CLASS(PageContainerView, false);
ZOL_REGISTER_VIEW_CLASS(NavigationPageContainerView, false);

namespace {
// The screen on top among a controller's children: activity state 2, else the last.
UIViewController* screenOnTop(const std::vector<std::shared_ptr<UIViewController>>& children) {
  // Searching from the back lets the later child win when two report state 2. Without one, the
  // last child answers, so a screen still on its way can decide the window traits.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* page = dynamic_cast<PageController*>(it->get());
    if (page && page->screen() && page->screen()->activityState() == 2) return page;
  }
  return children.empty() ? nullptr : children.back().get();
}

class PageContainerController : public UIViewController, public ScreenContainerController {
 public:
  std::string className() const override { return "PageContainerController"; }
  UIViewController* currentScreenController() const override { return screenOnTop(childViewControllers()); }
  bool decidesWindowTraits() const override { return true; }
  UIViewController* childViewControllerForStatusBarStyle() const override { return currentScreenController(); }
  UIViewController* childViewControllerForStatusBarHidden() const override { return currentScreenController(); }
  UIViewController* childViewControllerForHomeIndicatorAutoHidden() const override {
    return currentScreenController();
  }
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override {
    UIViewController* current = currentScreenController();
    return current ? current->supportedInterfaceOrientations() : kUIInterfaceOrientationMaskAllButUpsideDown;
  }
};

class NavPageContainerController : public UINavigationController, public ScreenContainerController {
 public:
  NavPageContainerController() { setNavigationBarHidden(true, false); }
  std::string className() const override { return "NavPageContainerController"; }
  UIViewController* currentScreenController() const override { return topViewController(); }
  bool decidesWindowTraits() const override { return true; }
  UIViewController* childViewControllerForStatusBarStyle() const override { return topViewController(); }
  UIViewController* childViewControllerForStatusBarHidden() const override { return topViewController(); }
  UIViewController* childViewControllerForHomeIndicatorAutoHidden() const override { return topViewController(); }
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override {
    UIViewController* top = topViewController();
    return top ? top->supportedInterfaceOrientations() : kUIInterfaceOrientationMaskAllButUpsideDown;
  }
};

class PageContainerNativeView : public UIView {
 public:
  explicit PageContainerNativeView(std::string className) : className_(std::move(className)) {}
  std::function<void()> onWindow;
  std::function<void()> onLayout;
  std::string className() const override { return className_; }
  void didMoveToWindow() override {
    if (window() && onWindow) onWindow();
  }
  void layoutSubviews() override {
    if (onLayout) onLayout();
  }

 private:
  std::string className_;
};
}  // namespace

PageContainerView::PageContainerView(ComponentContext& context, int tag)
    : PageContainerView(context, tag, std::make_shared<PageContainerController>(), "PageContainerView") {}

PageContainerView::PageContainerView(ComponentContext& context, int tag, std::shared_ptr<UIViewController> controller,
                                     std::string className)
    : ComponentView(context, tag), controller_(std::move(controller)) {
  auto view = std::make_shared<PageContainerNativeView>(std::move(className));
  view->setTag(tag);
  // Both callbacks hold a bare this, while view_ is shared and may outlive the component, so the
  // destructor has to clear them.
  view->onWindow = [this] { attachToAncestor(); };
  view->onLayout = [this] { layoutChildren(); };
  view_ = view;
}

PageContainerView::~PageContainerView() {
  auto* view = static_cast<PageContainerNativeView*>(view_.get());
  view->onWindow = nullptr;
  view->onLayout = nullptr;
  // Children are not owned here. Their back pointers are cleared so none of them keeps pointing at
  // a destroyed container.
  for (PageView* child : children_) child->setParentComponent(nullptr);
  detachFromAncestor();
}

void PageContainerView::invalidate() {
  // Set before detaching: from here on childrenDidChange and attachToAncestor do nothing, so a
  // late unmount or a return to a window cannot bring the controller back.
  invalidated_ = true;
  detachFromAncestor();
}

void PageContainerView::mountChild(ComponentView& child, std::size_t index) {
  auto* screen = dynamic_cast<PageView*>(&child);
  if (!screen) {
    log::error("PageContainerView", "ScreenContainer only accepts children of type Screen");
    return;
  }
  // The index is capped at the end of the list: with 2 children, index 5 inserts at 2 rather than
  // past the end.
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())), screen);
  screen->setParentComponent(this);
  childrenDidChange();
}

void PageContainerView::unmountChild(ComponentView& child, std::size_t /*index*/) {
  auto* screen = dynamic_cast<PageView*>(&child);
  auto found = std::find(children_.begin(), children_.end(), screen);
  if (!screen || found == children_.end()) return;
  children_.erase(found);
  screen->setParentComponent(nullptr);
  childrenDidChange();
}

// Drops the pointer from both collections without touching the screen or its controller and
// without an update, unlike unmountChild.
void PageContainerView::forgetScreen(const PageView* screen) {
  children_.erase(std::remove(children_.begin(), children_.end(), screen), children_.end());
  attached_.erase(screen);
}

void PageContainerView::childrenDidChange() {
  if (!invalidated_) updateContainer();
}

void PageContainerView::detach(const PageView* screen) {
  attached_.erase(screen);
  PageController* controller = screen->controller();
  if (!controller) return;
  // Leaving the parent and superview may release the last other owners, so this reference keeps
  // the controller alive until the sequence is done.
  auto keep = controller->shared_from_this();
  controller->willMoveToParentViewController(nullptr);
  if (controller->isViewLoaded()) controller->view().removeFromSuperview();
  controller->removeFromParentViewController();
}

void PageContainerView::updateContainer() {
  bool changed = false;
  for (PageView* child : children_) {
    if (child->activityState() == 0 && attached_.count(child)) {
      detach(child);
      changed = true;
    }
  }
  // detach erases from attached_, which would invalidate the iterator of a loop over it, so the
  // screens no longer in children_ are collected first.
  std::vector<const PageView*> gone;
  for (const PageView* screen : attached_) {
    if (std::find(children_.begin(), children_.end(), screen) == children_.end()) gone.push_back(screen);
  }
  for (const PageView* screen : gone) {
    detach(screen);
    changed = true;
  }
  bool needsAttach = std::any_of(children_.begin(), children_.end(), [&](PageView* child) {
    return child->activityState() != 0 && !attached_.count(child) && child->controller();
  });
  if (needsAttach) {
    std::size_t position = 0;
    // position counts the children that are not in state 0, whether or not they were attached
    // before, so a new view lands in child order. With states 2, 0, 1 the first child has position
    // 0, the second is skipped and the third gets 1.
    for (PageView* child : children_) {
      if (child->activityState() == 0) continue;
      PageController* controller = child->controller();
      if (controller && attached_.count(child) && child->activityState() == 1) {
        // An attached screen in state 1 is only told that it will leave: a PageController then
        // remembers its first responder, which finishTransitioning restores. Its view stays in
        // place until state 0 or an unmount.
        controller->willMoveToParentViewController(nullptr);
      } else if (controller && !attached_.count(child)) {
        controller_->addChildViewController(controller->shared_from_this());
        controller->view().setFrame(controller_->view().bounds());
        controller_->view().insertSubview(controller->viewPointer(), position);
        controller->didMoveToParentViewController(controller_.get());
        attached_.insert(child);
        changed = true;
      }
      ++position;
    }
  }
  // Runs on every update, not just after a change, because a screen can reach state 2 while
  // already attached.
  for (PageView* child : children_) {
    if (child->activityState() == 2 && child->controller()) child->controller()->finishTransitioning();
  }
  if (changed) dismissPresentedAfterChange();
}

void PageContainerView::dismissPresentedAfterChange() {
  // A presented controller left over from before the change is closed without animation, unless
  // the container's controller is itself presented.
  if (controller_->presentedViewController() && !controller_->presentingViewController()) {
    controller_->dismissViewController(false);
  }
}

// Climbs the superviews to the first one that has a view controller. With none found nothing
// changes, and the next entry into a window tries again; an existing parent is kept.
void PageContainerView::attachToAncestor() {
  if (invalidated_ || controller_->parentViewController()) return;
  UIViewController* parent = nullptr;
  for (UIView* ancestor = view_->superview(); ancestor && !parent; ancestor = ancestor->superview()) {
    parent = ancestor->viewController();
  }
  if (!parent) return;
  parent->addChildViewController(controller_);
  controller_->view().setFrame(view_->bounds());
  view_->addSubview(controller_->viewPointer());
  controller_->didMoveToParentViewController(parent);
}

void PageContainerView::detachFromAncestor() {
  if (!controller_->parentViewController()) return;
  controller_->willMoveToParentViewController(nullptr);
  if (controller_->isViewLoaded()) controller_->view().removeFromSuperview();
  controller_->removeFromParentViewController();
}

void PageContainerView::layoutChildren() {
  controller_->view().setFrame(view_->bounds());
  for (PageView* child : children_) {
    if (PageController* controller = child->controller(); controller && attached_.count(child)) {
      controller->view().setFrame(view_->bounds());
    }
  }
}

NavigationPageContainerView::NavigationPageContainerView(ComponentContext& context, int tag)
    : PageContainerView(context, tag, std::make_shared<NavPageContainerController>(), "NavigationPageContainerView") {}

// Here the navigation stack does the work of attached_: it is reset only when it is not exactly
// the one wanted controller, so repeated updates with one child in state 2 cause no swap. If
// several children are in state 2, each takes the stack in turn and the last stays; with none, the
// present screen remains.
void NavigationPageContainerView::updateContainer() {
  auto& navigation = static_cast<UINavigationController&>(containerController());
  bool changed = false;
  for (PageView* child : children_) {
    PageController* controller = child->controller();
    if (child->activityState() != 2 || !controller) continue;
    if (navigation.topViewController() != controller || navigation.viewControllers().size() != 1) {
      navigation.setViewControllers({controller->shared_from_this()}, false);
      changed = true;
    }
    controller->finishTransitioning();
  }
  if (changed) dismissPresentedAfterChange();
}

}  // namespace zol
