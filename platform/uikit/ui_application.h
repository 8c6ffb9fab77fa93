#pragma once
// UIApplication: the application's state, delegate and main screen. Main thread only.
// One per process, created by UIApplicationMain.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/uikit/app_delegate_class.h"
#include "platform/uikit/app_delegate_relay.h"
#include "platform/uikit/ui_application_delegate_callbacks.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_screen.h"
#include "platform/uikit/ui_status_bar.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

enum class UIApplicationState { Active, Inactive, Background };
// "active", "inactive" or "background", as device control reports the state.
const char* applicationStateName(UIApplicationState state);

class UIApplication;

// The launch-options key under which a notification that launched the application
// hands its payload.
inline constexpr std::string_view kUIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

class UIApplicationDelegate : public UIApplicationDelegateCallbacks {
 public:
  virtual ~UIApplicationDelegate() = default;
  // Launch options are keyed by the launch-option keys' texts; none when not given.
  virtual bool didFinishLaunchingWithOptions(UIApplication& application, const std::optional<Value>& launchOptions) = 0;
  virtual std::shared_ptr<UIWindow> window() const = 0;
  virtual void applicationDidBecomeActive(UIApplication&) {}
  virtual void applicationWillResignActive(UIApplication&) {}
  virtual void applicationDidEnterBackground(UIApplication&) {}
  virtual void applicationWillEnterForeground(UIApplication&) {}
};

// The application-wide status bar of the older UIApplication API (statusBarStyle,
// setStatusBarHidden:withAnimation:). UIKit keeps these values even while view
// controllers decide what the status bar shows.
struct ApplicationStatusBar {
  UIStatusBarStyle style = UIStatusBarStyle::Default;
  bool hidden = false;
  // How the last change was made, for observers and tests.
  bool lastChangeAnimated = false;
  int changeCount = 0;
};

class UIApplication {
 public:
  // The application is the process's sharedApplication while it lives.
  UIApplication(Environment& environment, std::shared_ptr<UIApplicationDelegate> delegate);
  ~UIApplication();
  UIApplication(const UIApplication&) = delete;
  UIApplication& operator=(const UIApplication&) = delete;

  // [UIApplication sharedApplication]; null before one is created and after it ends.
  static UIApplication* shared();

  Environment& environment() const { return environment_; }
  UIApplicationDelegate& delegate() const { return *delegate_; }
  const UIScreen& mainScreen() const { return screen_; }
  UIApplicationState applicationState() const { return state_; }

  // Runs the launch handler, gives the delegate's window the device's traits (dark
  // mode, safe area) and posts the launching-finished notification.
  bool finishLaunching(const std::optional<Value>& launchOptions);
  // Moves the application, calling the delegate and posting the notifications of
  // each step (active -> inactive -> background and back).
  void moveToState(UIApplicationState state);
  void receiveMemoryWarning();

  const ApplicationStatusBar& statusBar() const { return statusBar_; }
  void setStatusBarStyle(UIStatusBarStyle style, bool animated);
  void setStatusBarHidden(bool hidden, bool animated);

  // Called by UIWindow when it is shown or hidden; posts the matching notification
  // with {"window": <class name>}.
  void windowVisibilityChanged(const UIWindow& window);

  // ---- Remote notifications, the delegate relay and background tasks
  // (ui_application_remote_notifications.cpp).
  AppDelegateRelay& delegateRelay() { return relay_; }
  // The delegate's callbacks as its class has them (to attach one it lacks).
  AppDelegateClass& delegateClass() { return delegateClass_; }
  // What the system calls for a relayed callback: the relay once installed, else the
  // delegate's class.
  UIApplicationDelegateCallbacks& delegateCallbacks();
  bool delegateResponds(AppDelegateCallback callback) { return delegateCallbacks().respondsTo(callback); }

  // Asks APNs for a device token; the answer reaches the delegate's registration
  // callbacks on the main thread (a silent APNs never answers).
  void registerForRemoteNotifications();
  void unregisterForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const;
  // The device hands over a remote notification in the current state. False when
  // the delegate takes none (then `systemCompletion` is never called).
  bool deliverRemoteNotification(const Value& userInfo, UIApplicationDelegateCallbacks::FetchCompletion systemCompletion);

  // A task that asks for time in the background. The expiration handler runs once if
  // the task is still running kBackgroundTaskAllowance after it began while the
  // application is in the background.
  static constexpr Duration kBackgroundTaskAllowance = std::chrono::seconds(30);
  UIBackgroundTaskIdentifier beginBackgroundTask(std::string name, std::function<void()> expirationHandler);
  void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
  std::vector<std::string> runningBackgroundTasks() const;

 private:
  struct BackgroundTask {
    std::string name;
    std::function<void()> expirationHandler;
    Clock::TimerId expiry = 0;
  };
  void attachNotificationServices();
  void detachNotificationServices();

  Environment& environment_;
  UIRunLoop::Installation runLoop_;
  std::shared_ptr<UIApplicationDelegate> delegate_;
  UIScreen screen_;
  UIApplicationState state_ = UIApplicationState::Inactive;
  ApplicationStatusBar statusBar_;
  UIApplication* previous_ = nullptr;
  AppDelegateClass delegateClass_;
  AppDelegateRelay relay_;
  std::map<UIBackgroundTaskIdentifier, BackgroundTask> backgroundTasks_;
  UIBackgroundTaskIdentifier nextBackgroundTask_ = 1;
  // Answers that arrive after the application ended find it gone.
  std::shared_ptr<UIApplication*> self_;
};

}  // namespace zol
