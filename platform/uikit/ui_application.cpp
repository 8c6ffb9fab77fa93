/*
 * Drives the application's lifecycle. Construction puts the instance into a process-wide slot and
 * destruction hands the slot back. Launching calls the delegate and then passes the device's
 * traits to its window, while state changes are split into single steps that call the delegate
 * before posting the matching notification. finishLaunching does not itself change the state,
 * which starts as inactive, so becoming active takes a separate moveToState call.
 */
#include "platform/uikit/ui_application.h"

namespace zol {

namespace {
// Main thread only, like the application itself.
UIApplication*& sharedSlot() {
  static UIApplication* shared = nullptr;
  return shared;
}
}  // namespace

const char* applicationStateName(UIApplicationState state) {
  switch (state) {
    case UIApplicationState::Active: return "active";
    case UIApplicationState::Inactive: return "inactive";
    case UIApplicationState::Background: return "background";
  }
  return "inactive";
}

// Members initialize in the order the class declares them, and that order matters: previous_ reads
// the slot before the body overwrites it, delegateClass_ dereferences delegate_, which must not be
// null, and relay_ is built on delegateClass_. The relay is enabled only if the Info dictionary
// asks for it and the bundle is not an .appex.
UIApplication::UIApplication(Environment& environment, std::shared_ptr<UIApplicationDelegate> delegate)
    : environment_(environment),
      runLoop_(environment.dispatch.mainQueue()),
      delegate_(std::move(delegate)),
      screen_(environment.device),
      previous_(sharedSlot()),
      delegateClass_(*delegate_),
      relay_(AppDelegateRelay::enabledByInfo(environment.mainBundle.infoDictionary()) &&
                 environment.mainBundle.bundlePath().extension() != ".appex",
             environment.dispatch.mainQueue(), delegateClass_),
      self_(std::make_shared<UIApplication*>(this)) {
  sharedSlot() = this;
  attachNotificationServices();
}

UIApplication::~UIApplication() {
  detachNotificationServices();
  // An application created later may hold the slot by now; it is then left in place.
  if (sharedSlot() == this) sharedSlot() = previous_;
}

UIApplication* UIApplication::shared() { return sharedSlot(); }

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool animated) {
  statusBar_.style = style;
  statusBar_.lastChangeAnimated = animated;
  // Counts calls, not differences: setting the same style again still adds one.
  ++statusBar_.changeCount;
}

void UIApplication::setStatusBarHidden(bool hidden, bool animated) {
  statusBar_.hidden = hidden;
  statusBar_.lastChangeAnimated = animated;
  ++statusBar_.changeCount;
}

void UIApplication::windowVisibilityChanged(const UIWindow& window) {
  environment_.notificationCenter.post(
      window.isHidden() ? kUIWindowDidBecomeHiddenNotification : kUIWindowDidBecomeVisibleNotification,
      Value{{"window", window.className()}});
}

bool UIApplication::finishLaunching(const std::optional<Value>& launchOptions) {
  bool result = delegate_->didFinishLaunchingWithOptions(*this, launchOptions);
  // Asked for only after the launch handler, which is where a delegate may create its window.
  // Without a window the traits are skipped, but the notification is still posted.
  if (auto window = delegate_->window()) {
    window->setSafeAreaInsets(environment_.device.safeAreaInsets);
    window->setUserInterfaceIdiom(environment_.device.idiom == "pad" ? UIUserInterfaceIdiom::Pad : UIUserInterfaceIdiom::Phone);
    window->setUserInterfaceStyle(environment_.device.darkMode ? UIUserInterfaceStyle::Dark : UIUserInterfaceStyle::Light);
  }
  environment_.notificationCenter.post(kUIApplicationDidFinishLaunchingNotification,
                                       launchOptions ? *launchOptions : Value(nullptr));
  return result;
}

void UIApplication::moveToState(UIApplicationState target) {
  auto& center = environment_.notificationCenter;
  auto step = [&](UIApplicationState next) {
    switch (next) {
      case UIApplicationState::Active:
        state_ = next;
        delegate_->applicationDidBecomeActive(*this);
        center.post(kUIApplicationDidBecomeActiveNotification);
        break;
      case UIApplicationState::Inactive:
        // state_ still holds the old state here, which tells leaving the foreground from coming
        // back to it. The delegate therefore sees the old state in both "will" callbacks and the
        // new one in both "did" callbacks.
        if (state_ == UIApplicationState::Active) {
          delegate_->applicationWillResignActive(*this);
          center.post(kUIApplicationWillResignActiveNotification);
        } else {
          delegate_->applicationWillEnterForeground(*this);
          center.post(kUIApplicationWillEnterForegroundNotification);
        }
        state_ = next;
        break;
      case UIApplicationState::Background:
        state_ = next;
        delegate_->applicationDidEnterBackground(*this);
        center.post(kUIApplicationDidEnterBackgroundNotification);
        break;
    }
  };
  // Active and background never meet directly: pass through inactive.
  while (state_ != target) {
    // From Background to Active this takes two passes: the first steps to Inactive with
    // applicationWillEnterForeground, the second to Active with applicationDidBecomeActive.
    if (state_ == UIApplicationState::Inactive) {
      step(target);
    } else {
      step(UIApplicationState::Inactive);
    }
  }
}

void UIApplication::receiveMemoryWarning() {
  environment_.notificationCenter.post(kUIApplicationDidReceiveMemoryWarningNotification);
}

}  // namespace zol
