#pragma once
// Puts the application's status bar back as it was when a web content view was made
// whenever any window appears or disappears: a full-screen video player (or anything
// else) may have changed it meanwhile.
//
// Main thread only. Captures the running application's status-bar style and hidden
// flag on construction (defaults when no application runs) and observes the window
// visibility notifications until destroyed. Restores synchronously, on the posting
// (main) thread, only while `enabled` answers true.

#include <functional>

#include "platform/foundation/notification_center.h"
#include "platform/uikit/ui_status_bar.h"

namespace zol::web {

class StatusBarRestoration {
 public:
  StatusBarRestoration(NotificationCenter& center, std::function<bool()> enabled);
  StatusBarRestoration(const StatusBarRestoration&) = delete;
  StatusBarRestoration& operator=(const StatusBarRestoration&) = delete;

  UIStatusBarStyle capturedStyle() const { return style_; }
  bool capturedHidden() const { return hidden_; }

 private:
  void windowBecameVisible();
  void windowBecameHidden();

  UIStatusBarStyle style_ = UIStatusBarStyle::Default;
  bool hidden_ = false;
  std::function<bool()> enabled_;
  NotificationCenter::Observation visibleObservation_;
  NotificationCenter::Observation hiddenObservation_;
};

}  // namespace zol::web
