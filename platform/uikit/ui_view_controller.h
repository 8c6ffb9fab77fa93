#pragma once
// UIViewController of the headless UIKit model. Main thread only.
// A controller owns its view and its child controllers; parent and presenter are weak.
// Appearance callbacks come in UIKit's order: will/did appear and disappear, forwarded
// to the children whose views are shown; containment as in UIKit (the caller adds the
// child's view and calls didMoveToParentViewController).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ui_interface_orientation.h"
#include "platform/uikit/ui_modal_presentation.h"
#include "platform/uikit/ui_navigation_item.h"
#include "platform/uikit/ui_status_bar.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller_transitioning.h"
#include "platform/value.h"

namespace zol {

class UINavigationController;
class UIPresentationController;
class UITabBarItem;

class UIViewController : public std::enable_shared_from_this<UIViewController> {
 public:
  enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

  UIViewController() = default;
  virtual ~UIViewController();
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  virtual std::string className() const { return "UIViewController"; }

  // Created by loadView() on first access.
  UIView& view();
  std::shared_ptr<UIView> viewPointer();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<UIView> view);
  UINavigationItem& navigationItem() { return navigationItem_; }
  // Made on first access (a plain item titled like the controller).
  UITabBarItem& tabBarItem() { return *tabBarItemPointer(); }
  std::shared_ptr<UITabBarItem> tabBarItemPointer();
  void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }
  // UIViewController.title.
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  UIViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
  // Containment; the caller adds the child's view and calls didMoveToParent as in UIKit.
  void addChildViewController(std::shared_ptr<UIViewController> child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(UIViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(UIViewController* /*parent*/) {}
  // The nearest ancestor navigation controller.
  UINavigationController* navigationController() const;
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }

  // Modal presentation. The completion runs exactly once, after the transition ended
  // (at once without animation); it is not called when the presentation is refused
  // (already presenting, or not in a window), which is logged as UIKit does.
  // The transition coordinator's completions run once a presentation or dismissal is
  // over (presenter links set or dropped, appearance callbacks done), before the
  // caller's completion, so they may present or dismiss again.
  UIViewController* presentedViewController() const { return presented_.get(); }
  UIViewController* presentingViewController() const { return presenting_; }
  virtual void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                     std::function<void()> completion = nullptr);
  // Dismisses the controller this one presents (or, when it presents none, itself),
  // with everything presented above it.
  virtual void dismissViewController(bool animated, std::function<void()> completion = nullptr);
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle_ = style; }
  UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }
  // Created on first access for the style set at that time (UIKit does the same).
  UIPresentationController* presentationController();
  // A controller that answers false is not dismissed to make room for a new one.
  virtual bool isDismissible() const { return true; }

  // The transition this controller takes part in (its own, or its parent's, or the
  // presentation's), or null.
  UIViewControllerTransitionCoordinator* transitionCoordinator() const;
  void setTransitionContext(std::shared_ptr<UIViewControllerTransitionContext> context) {
    transition_ = std::move(context);
  }

  // Appearance.
  AppearanceState appearanceState() const { return appearance_; }
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  // The children that receive this controller's appearance callbacks.
  virtual std::vector<UIViewController*> childViewControllersForAppearance() const;
  // Called by the view when it moved into or out of a window.
  void viewDidMoveToWindow();

  // Traits.
  UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style);
  // The effective style: own override, else the parent's or presenter's, else the window's.
  UIUserInterfaceStyle userInterfaceStyle() const;
  virtual void traitCollectionDidChange() {}
  // Called on every controller of the window's tree when its style changed.
  void propagateTraitChange();

  // Status bar, home indicator and orientation, answered to the window.
  virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual UIStatusBarAnimation preferredStatusBarUpdateAnimation() const { return UIStatusBarAnimation::Fade; }
  virtual bool prefersHomeIndicatorAutoHidden() const { return false; }
  virtual UIInterfaceOrientationMask supportedInterfaceOrientations() const;
  // By default these forward to the last child when it decides window traits (the
  // containers of the screens subsystem do), and answer null otherwise.
  virtual UIViewController* childViewControllerForStatusBarStyle() const { return traitDecidingChild(); }
  virtual UIViewController* childViewControllerForStatusBarHidden() const { return traitDecidingChild(); }
  virtual UIViewController* childViewControllerForHomeIndicatorAutoHidden() const { return traitDecidingChild(); }
  // True for containers whose parent should forward window-trait queries to them.
  virtual bool decidesWindowTraits() const { return false; }
  UIViewController* traitDecidingChild() const;
  void setNeedsStatusBarAppearanceUpdate();
  void setNeedsUpdateOfHomeIndicatorAutoHidden();
  void setNeedsUpdateOfSupportedInterfaceOrientations();

  // Safe area. The insets added to what the view inherits (additionalSafeAreaInsets);
  // setting them updates the view's subtree.
  const EdgeInsets& additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
  void setAdditionalSafeAreaInsets(EdgeInsets insets);
  // The part of the safe `area` (window coordinates) left to `child`'s view: containers
  // take off what their bars cover.
  virtual Rect safeAreaForChild(const UIViewController& /*child*/, Rect area) const { return area; }

  // Extra facts for the device-control "describe" answer.
  virtual Value describeDetails() const { return Value::object(); }
  // This controller, its children and what it presents, for "describe".
  Value describeTree() const;

  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewDidLayoutSubviews() {}

 protected:
  virtual void loadView();
  // Transition bookkeeping for subclasses (navigation, presentation).
  void setMovingToParent(bool moving) { movingToParent_ = moving; }
  void setMovingFromParent(bool moving) { movingFromParent_ = moving; }
  friend class UINavigationController;
  friend class UIPresentationController;
  friend class UIWindow;

  std::shared_ptr<UIViewController> presented_;
  UIViewController* presenting_ = nullptr;

 private:
  // Dismisses presented_ (and what it presents), driven by `interaction` when given.
  void dismissPresented(bool animated, std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                        std::function<void()> completion);
  UIWindow* hostWindow() const;

  std::shared_ptr<UIView> view_;
  UIViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<UIViewController>> children_;
  UINavigationItem navigationItem_;
  std::shared_ptr<UITabBarItem> tabBarItem_;
  std::string title_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  std::vector<std::weak_ptr<UIViewController>> appearanceChildren_;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::Automatic;
  UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::CoverVertical;
  std::shared_ptr<UIPresentationController> presentationController_;
  std::shared_ptr<UIViewControllerTransitionContext> transition_;
  UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::Unspecified;
  EdgeInsets additionalSafeAreaInsets_;
};

}  // namespace zol
