/*
 * Hosts the root controller's view and turns the state of the controller tree into window-wide
 * answers: orientation, status bar and home indicator. Those answers start from traitDecider(),
 * which follows presentations down from the root. Orientation changes pass through
 * rotateInterface(), which resizes the content, refreshes the safe area and then announces a
 * changed size class. Size class and style changes reach the controllers through
 * propagateTraitChange().
 */
#include "platform/uikit/ui_window.h"

#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_navigation_controller.h"

namespace zol {

// A window starts hidden. The base setHidden is called directly so the application is not told
// about a window still under construction; the first makeKeyAndVisible() is then a real change and
// is reported.
UIWindow::UIWindow(Rect frame) : UIView(frame) {
  setHostingWindow(this);
  UIView::setHidden(true);
}

UIWindow::~UIWindow() = default;

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  // The loaded check matters because view() would otherwise create a view just to remove it.
  if (rootViewController_ && rootViewController_->isViewLoaded()) {
    rootViewController_->view().removeFromSuperview();
  }
  rootViewController_ = std::move(controller);
  if (rootViewController_) {
    auto view = rootViewController_->viewPointer();
    view->setFrame(bounds());
    // Index 0 puts the content below any other subviews of the window.
    insertSubview(std::move(view), 0);
  }
}

namespace {
// The controller shown on top of `controller`: what it or a shown descendant (last
// child, navigation top) presents, followed to the end.
UIViewController* shownOnTop(UIViewController* controller) {
  while (controller) {
    UIViewController* presenter = nullptr;
    // Searches from the outermost controller inwards and stops at the first that presents
    // something. If a navigation controller's top screen presents A, the outer loop goes on from
    // A, and returns A when nothing in it presents further.
    for (UIViewController* c = controller; c && !presenter;) {
      if (c->presentedViewController()) presenter = c;
      auto* navigation = dynamic_cast<UINavigationController*>(c);
      if (navigation) {
        c = navigation->topViewController();
      } else {
        c = c->childViewControllers().empty() ? nullptr : c->childViewControllers().back().get();
      }
    }
    if (!presenter) return controller;
    controller = presenter->presentedViewController();
  }
  // Reached only with a null controller, as in a window without a root.
  return controller;
}
}  // namespace

UIViewController* UIWindow::topPresentedViewController() const { return shownOnTop(rootViewController_.get()); }

void UIWindow::setSafeAreaInsets(EdgeInsets insets) {
  if (safeAreaInsets_ == insets) return;
  safeAreaInsets_ = insets;
  updateSafeAreaInsets();
}

void UIWindow::makeKeyAndVisible() {
  key_ = true;
  setHidden(false);
}

void UIWindow::setHidden(bool hidden) {
  // Setting the same value again does not notify the application.
  if (hidden == isHidden()) return;
  UIView::setHidden(hidden);
  if (UIApplication* application = UIApplication::shared()) application->windowVisibilityChanged(*this);
}

Value UIWindow::describeDetails() const {
  Value details = Value::object();
  details["interfaceOrientation"] = std::string(orientationName(interface_));
  details["userInterfaceStyle"] = style_ == UIUserInterfaceStyle::Dark ? "dark" : "light";
  StatusBarAppearance bar = statusBarAppearance();
  details["statusBarStyle"] = bar.style == UIStatusBarStyle::LightContent  ? "lightContent"
                              : bar.style == UIStatusBarStyle::DarkContent ? "darkContent"
                                                                            : "default";
  details["statusBarHidden"] = bar.hidden;
  details["homeIndicatorAutoHidden"] = homeIndicatorAutoHidden();
  if (rootViewController_) details["viewControllers"] = rootViewController_->describeTree();
  return details;
}

void UIWindow::setUserInterfaceStyle(UIUserInterfaceStyle style) {
  // The window is where style lookup ends, so it always holds a definite style, with light
  // standing in for unspecified.
  if (style == UIUserInterfaceStyle::Unspecified) style = UIUserInterfaceStyle::Light;
  if (style_ == style) return;
  style_ = style;
  // The local copy keeps the root alive if a trait callback replaces it.
  if (auto root = rootViewController_) root->propagateTraitChange();
}

UIInterfaceOrientationMask UIWindow::supportedInterfaceOrientations() const {
  // The decider is asked directly, without following its children here as the status bar queries
  // do. With no root, everything but upside down is allowed.
  UIViewController* decider = traitDecider();
  return decider ? decider->supportedInterfaceOrientations() : kUIInterfaceOrientationMaskAllButUpsideDown;
}

void UIWindow::setDeviceOrientation(UIInterfaceOrientation orientation) {
  device_ = orientation;
  attemptRotationToDeviceOrientation();
}

void UIWindow::attemptRotationToDeviceOrientation() {
  // A device orientation that is not allowed stays stored in device_, so a later attempt can still
  // apply it once the controllers permit it.
  if (maskContains(supportedInterfaceOrientations(), device_) && device_ != interface_) rotateInterface(device_);
}

void UIWindow::requestGeometryUpdate(UIInterfaceOrientationMask mask) {
  // Counts every request, including those that change nothing.
  ++geometryUpdates_;
  mask &= supportedInterfaceOrientations();
  // Nothing turns if no requested orientation is supported or the current one already fits.
  if (mask == 0 || maskContains(mask, interface_)) return;
  // The device's own orientation wins if the mask has it. With interface and device in portrait
  // and both landscapes allowed, the result is LandscapeLeft.
  rotateInterface(maskContains(mask, device_) ? device_ : defaultOrientation(mask));
}

void UIWindow::rotateInterface(UIInterfaceOrientation orientation) {
  if (orientation == UIInterfaceOrientation::Unknown || orientation == interface_) return;
  bool swap = isLandscape(orientation) != isLandscape(interface_);
  // Must be read before interface_ and the frame change, as it depends on both.
  UIUserInterfaceSizeClass sizeClass = horizontalSizeClass();
  interface_ = orientation;
  // Width and height trade places only between portrait and landscape; turning portrait upside
  // down leaves the layout alone.
  if (swap) {
    Rect turned = Rect::make(frame().minX(), frame().minY(), frame().size.height, frame().size.width);
    // While this is set, updateSafeAreaInsets() returns early, so views do not see insets computed
    // from a turned window with content not yet resized. One pass follows when all frames agree.
    defersSafeAreaUpdates_ = true;
    setFrame(turned);
    for (auto& subview : subviews()) subview->setFrame(bounds());
    defersSafeAreaUpdates_ = false;
    updateSafeAreaInsets();
  }
  // On a phone, 414 by 896 turned to landscape is 896 wide and goes from compact to regular, so
  // controllers are told. At 390 by 844 it stays compact and they are not.
  if (horizontalSizeClass() != sizeClass && rootViewController_) rootViewController_->propagateTraitChange();
}

void UIWindow::setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) {
  UIUserInterfaceSizeClass sizeClass = horizontalSizeClass();
  idiom_ = idiom;
  if (horizontalSizeClass() != sizeClass && rootViewController_) rootViewController_->propagateTraitChange();
}

UIUserInterfaceSizeClass UIWindow::horizontalSizeClass() const {
  constexpr double kRegularLandscapeWidth = 896;
  if (idiom_ == UIUserInterfaceIdiom::Pad) return UIUserInterfaceSizeClass::Regular;
  bool wideLandscape = isLandscape(interface_) && bounds().size.width >= kRegularLandscapeWidth;
  return wideLandscape ? UIUserInterfaceSizeClass::Regular : UIUserInterfaceSizeClass::Compact;
}

// Finds the controller that answers for the window. The walk continues past sheets, so a
// full-screen controller presented from a sheet still takes over, while a sheet on top of it does
// not.
UIViewController* UIWindow::traitDecider() const {
  // A full-screen presentation takes over; sheets leave the decision to what is below
  // them.
  UIViewController* decider = rootViewController_.get();
  for (UIViewController* c = rootViewController_.get(); c;) {
    UIViewController* presented = nullptr;
    for (UIViewController* d = c; d && !presented;) {
      presented = d->presentedViewController();
      auto* navigation = dynamic_cast<UINavigationController*>(d);
      d = navigation ? navigation->topViewController()
                     : (d->childViewControllers().empty() ? nullptr : d->childViewControllers().back().get());
    }
    if (!presented) break;
    auto style = presented->modalPresentationStyle();
    if (style == UIModalPresentationStyle::FullScreen || style == UIModalPresentationStyle::OverFullScreen) {
      decider = presented;
    }
    c = presented;
  }
  return decider;
}

StatusBarAppearance UIWindow::statusBarAppearance() const {
  StatusBarAppearance appearance;
  // Style and visibility follow separate chains of children and may end at different controllers.
  // The update animation comes from the one that decides visibility.
  UIViewController* styleOwner = traitDecider();
  while (styleOwner && styleOwner->childViewControllerForStatusBarStyle()) {
    styleOwner = styleOwner->childViewControllerForStatusBarStyle();
  }
  UIViewController* hiddenOwner = traitDecider();
  while (hiddenOwner && hiddenOwner->childViewControllerForStatusBarHidden()) {
    hiddenOwner = hiddenOwner->childViewControllerForStatusBarHidden();
  }
  if (styleOwner) appearance.style = styleOwner->preferredStatusBarStyle();
  if (hiddenOwner) {
    appearance.hidden = hiddenOwner->prefersStatusBarHidden();
    appearance.animation = hiddenOwner->preferredStatusBarUpdateAnimation();
  }
  return appearance;
}

bool UIWindow::homeIndicatorAutoHidden() const {
  UIViewController* owner = traitDecider();
  while (owner && owner->childViewControllerForHomeIndicatorAutoHidden()) {
    owner = owner->childViewControllerForHomeIndicatorAutoHidden();
  }
  // False when there is no root controller.
  return owner && owner->prefersHomeIndicatorAutoHidden();
}

// Picks the first allowed orientation in this fixed order. An empty mask gives Unknown, which
// rotateInterface() ignores.
UIInterfaceOrientation defaultOrientation(UIInterfaceOrientationMask mask) {
  for (auto candidate : {UIInterfaceOrientation::Portrait, UIInterfaceOrientation::LandscapeLeft,
                         UIInterfaceOrientation::LandscapeRight, UIInterfaceOrientation::PortraitUpsideDown}) {
    if (maskContains(mask, candidate)) return candidate;
  }
  return UIInterfaceOrientation::Unknown;
}

}  // namespace zol
