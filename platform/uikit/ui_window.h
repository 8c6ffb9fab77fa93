#pragma once
// UIWindow of the headless UIKit model, with the window-scene facts the model needs:
// traits (light/dark), interface and device orientation, status bar and home
// indicator as answered by the root view controller. Main thread only.

#include <memory>

#include "platform/device_profile.h"
#include "platform/uikit/ui_interface_orientation.h"
#include "platform/uikit/ui_status_bar.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol {

enum class UIUserInterfaceIdiom { Phone, Pad };
enum class UIUserInterfaceSizeClass { Unspecified, Compact, Regular };

class UIWindow : public UIView {
 public:
  // initWithFrame: the window starts hidden, as in UIKit.
  explicit UIWindow(Rect frame);
  ~UIWindow() override;

  std::string className() const override { return "UIWindow"; }
  Value describeDetails() const override;

  UIViewController* rootViewController() const { return rootViewController_.get(); }
  // Installs the controller's view as the window's only content view.
  void setRootViewController(std::shared_ptr<UIViewController> controller);
  // The top-most presented controller, found from the root through what it and its
  // shown children present (the root itself when nothing is presented).
  UIViewController* topPresentedViewController() const;

  bool isKeyWindow() const { return key_; }
  void makeKeyAndVisible();
  // Showing or hiding a window posts kUIWindowDidBecomeVisibleNotification or
  // kUIWindowDidBecomeHiddenNotification through the running UIApplication.
  void setHidden(bool hidden) override;

  // The device's insets (UIView::safeAreaInsets of the window itself). Setting them
  // updates every view's safe area.
  const EdgeInsets& safeAreaInsets() const { return safeAreaInsets_; }
  void setSafeAreaInsets(EdgeInsets insets);
  // True while the window turns: views hear of their new insets once all frames moved.
  bool defersSafeAreaUpdates() const { return defersSafeAreaUpdates_; }

  // Light or dark; changing it tells every controller (traitCollectionDidChange).
  UIUserInterfaceStyle userInterfaceStyle() const { return style_; }
  void setUserInterfaceStyle(UIUserInterfaceStyle style);

  // Pads are regular width; phones compact, apart from the large ones (896 points and
  // wider) held in landscape. A change of size class tells every controller.
  UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom);
  UIUserInterfaceSizeClass horizontalSizeClass() const;

  // The device as held (rotate) and the interface as shown. Rotating the device turns
  // the interface when the root view controller supports the new orientation.
  UIInterfaceOrientation deviceOrientation() const { return device_; }
  void setDeviceOrientation(UIInterfaceOrientation orientation);
  UIInterfaceOrientation interfaceOrientation() const { return interface_; }
  // Asked of the top-most full-screen presented controller, else of the root (all but
  // upside down without a root).
  UIInterfaceOrientationMask supportedInterfaceOrientations() const;
  // requestGeometryUpdateWithPreferences: turns the interface into the mask when it is
  // outside it (the device orientation when allowed, else the mask's first default).
  void requestGeometryUpdate(UIInterfaceOrientationMask mask);
  // attemptRotationToDeviceOrientation and setNeedsUpdateOfSupportedInterfaceOrientations.
  void attemptRotationToDeviceOrientation();
  int geometryUpdateCount() const { return geometryUpdates_; }

  // What the status bar and home indicator show now, asked of the root view controller.
  StatusBarAppearance statusBarAppearance() const;
  bool homeIndicatorAutoHidden() const;
  // Counts of the update requests (setNeedsStatusBarAppearanceUpdate, ...).
  void statusBarAppearanceNeedsUpdate() { ++statusBarUpdates_; }
  void homeIndicatorNeedsUpdate() { ++homeIndicatorUpdates_; }
  int statusBarUpdateCount() const { return statusBarUpdates_; }
  int homeIndicatorUpdateCount() const { return homeIndicatorUpdates_; }

 private:
  void rotateInterface(UIInterfaceOrientation orientation);
  // The top-most full-screen presented controller, else the root: it decides the
  // status bar, the home indicator and the orientations.
  UIViewController* traitDecider() const;

  std::shared_ptr<UIViewController> rootViewController_;
  bool key_ = false;
  EdgeInsets safeAreaInsets_;
  bool defersSafeAreaUpdates_ = false;
  UIUserInterfaceStyle style_ = UIUserInterfaceStyle::Light;
  UIInterfaceOrientation device_ = UIInterfaceOrientation::Portrait;
  UIInterfaceOrientation interface_ = UIInterfaceOrientation::Portrait;
  UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::Phone;
  int geometryUpdates_ = 0;
  int statusBarUpdates_ = 0;
  int homeIndicatorUpdates_ = 0;
};

// The default orientation of a mask: portrait, else landscape left, else landscape
// right, else upside down; Unknown for an empty mask.
UIInterfaceOrientation defaultOrientation(UIInterfaceOrientationMask mask);

}  // namespace zol
