/*
 * Takes a snapshot of the status bar at construction and writes it back from two window
 * notification callbacks. The snapshot is not refreshed afterwards, so changes made later are
 * overwritten by the original values.
 */
#include "web/status_bar_restoration.h"

#include <string>

#include "platform/uikit/ui_application.h"

namespace zol::web {

StatusBarRestoration::StatusBarRestoration(NotificationCenter& center, std::function<bool()> enabled)
    : enabled_(std::move(enabled)) {
  if (UIApplication* application = UIApplication::shared()) {
    style_ = application->statusBar().style;
    hidden_ = application->statusBar().hidden;
  }
  // The callbacks capture `this`, so the object must stay at one address while it observes.
  visibleObservation_ = center.addObserver(std::string(kUIWindowDidBecomeVisibleNotification),
                                           [this](const Notification&) { windowBecameVisible(); });
  hiddenObservation_ = center.addObserver(std::string(kUIWindowDidBecomeHiddenNotification),
                                          [this](const Notification&) { windowBecameHidden(); });
}

void StatusBarRestoration::windowBecameVisible() {
  UIApplication* application = UIApplication::shared();
  // `enabled_` is asked at each notification, so switching it takes effect without a new object.
  if (!application || !enabled_()) return;
  application->setStatusBarStyle(style_, true);
}

void StatusBarRestoration::windowBecameHidden() {
  UIApplication* application = UIApplication::shared();
  if (!application || !enabled_()) return;
  application->setStatusBarHidden(hidden_, true);
  application->setStatusBarStyle(style_, true);
}

}  // namespace zol::web
