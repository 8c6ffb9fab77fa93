#pragma once
// UIApplication: the application's state, delegate and main screen. Main thread only.
// One per process, created by UIApplicationMain.

#include <memory>
#include <optional>

#include "platform/environment.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_screen.h"
#include "platform/uikit/ui_status_bar.h"
#include "platform/uikit/ui_window.h"
#include "platform/value.h"

namespace zol {

enum class UIApplicationState { Active, Inactive, Background };

class UIApplication;

class UIApplicationDelegate {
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

 private:
  Environment& environment_;
  UIRunLoop::Installation runLoop_;
  std::shared_ptr<UIApplicationDelegate> delegate_;
  UIScreen screen_;
  UIApplicationState state_ = UIApplicationState::Inactive;
  ApplicationStatusBar statusBar_;
  UIApplication* previous_ = nullptr;
};

}  // namespace zol
