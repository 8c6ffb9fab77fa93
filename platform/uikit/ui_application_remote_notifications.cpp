// UIApplication: remote-notification registration and delivery, the delegate relay and
// background tasks.

#include <cassert>

#include "platform/log.h"
#include "platform/notifications/apns_connection.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/uikit/ui_application.h"

namespace zol {
namespace {
constexpr std::string_view kLogCategory = "UIApplication";
}  // namespace

void UIApplication::attachNotificationServices() {
  // The query captures this, so detachNotificationServices has to clear it before the application
  // is gone.
  if (auto& center = environment_.userNotificationCenter) {
    // Inactive counts as the foreground: the application is on screen.
    center->setForegroundQuery([this] { return state_ != UIApplicationState::Background; });
  }
}

void UIApplication::detachNotificationServices() {
  if (auto& center = environment_.userNotificationCenter) center->setForegroundQuery(nullptr);
  // Tasks still running at this point lose their timers, and their expiration handlers are not
  // called.
  for (const auto& [identifier, task] : backgroundTasks_) environment_.dispatch.mainQueue()->cancelDelayed(task.expiry);
  *self_ = nullptr;
}

UIApplicationDelegateCallbacks& UIApplication::delegateCallbacks() {
  // Decided on every call, so a relay installed later receives the callbacks from then on.
  if (relay_.isInstalled()) return relay_;
  return delegateClass_;
}

void UIApplication::registerForRemoteNotifications() {
  auto apns = environment_.apns;
  if (!apns) {
    log::warning(kLogCategory, "this device has no APNs connection; registration is not answered");
    return;
  }
  // The answer may come after the application was destroyed, so the lambda holds a weak reference
  // to the cell in self_ instead of this.
  apns->registerApplication([weak = std::weak_ptr<UIApplication*>(self_)](Expected<std::string> answer) {
    auto self = weak.lock();
    // Two checks: the lock fails once the cell itself is gone, and the pointer inside is null if
    // the application ended while something else still kept the cell alive.
    if (!self || !*self) return;
    UIApplication& application = **self;
    // Picked when the answer arrives, not when registration was requested, so a relay installed in
    // between gets it.
    auto& callbacks = application.delegateCallbacks();
    if (answer) {
      if (callbacks.respondsTo(AppDelegateCallback::DidRegisterForRemoteNotifications)) {
        callbacks.didRegisterForRemoteNotificationsWithDeviceToken(application, *answer);
      }
    } else if (callbacks.respondsTo(AppDelegateCallback::DidFailToRegisterForRemoteNotifications)) {
      callbacks.didFailToRegisterForRemoteNotificationsWithError(application, answer.error());
    }
  });
}

void UIApplication::unregisterForRemoteNotifications() {
  if (environment_.apns) environment_.apns->unregisterApplication();
}

bool UIApplication::isRegisteredForRemoteNotifications() const {
  return environment_.apns && environment_.apns->isRegistered();
}

bool UIApplication::deliverRemoteNotification(const Value& userInfo,
                                              UIApplicationDelegateCallbacks::FetchCompletion systemCompletion) {
  auto& callbacks = delegateCallbacks();
  // Asked before systemCompletion is moved away. Past this point, calling the completion is up to
  // the receiver.
  if (!callbacks.respondsTo(AppDelegateCallback::DidReceiveRemoteNotification)) return false;
  callbacks.didReceiveRemoteNotification(*this, userInfo, std::move(systemCompletion));
  return true;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTask(std::string name, std::function<void()> expirationHandler) {
  // Identifiers count up from 1, which keeps them apart from UIBackgroundTaskInvalid, 0.
  const UIBackgroundTaskIdentifier identifier = nextBackgroundTask_++;
  auto& task = backgroundTasks_[identifier];
  task.name = std::move(name);
  task.expirationHandler = std::move(expirationHandler);
  task.expiry = environment_.dispatch.mainQueue()->postDelayed(
      [weak = std::weak_ptr<UIApplication*>(self_), identifier] {
        auto self = weak.lock();
        if (!self || !*self) return;
        UIApplication& application = **self;
        auto found = application.backgroundTasks_.find(identifier);
        // The task was ended in the meantime, so there is nothing to expire.
        if (found == application.backgroundTasks_.end()) return;
        // The state is checked only at this moment, and the timer is not posted again. A task
        // begun at second 0 whose application is inactive or active at second 30 gets no
        // expiration call, even if the application enters the background at second 31.
        if (application.state_ != UIApplicationState::Background) return;
        log::warning(kLogCategory, "background task \"" + found->second.name + "\" ran out of time");
        // Moved into a local because the handler may well call endBackgroundTask, which erases the
        // map entry; the function must not be destroyed while it runs. The task stays listed as
        // running until it is ended.
        if (auto handler = std::move(found->second.expirationHandler)) handler();
      },
      kBackgroundTaskAllowance);
  return identifier;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
  auto found = backgroundTasks_.find(identifier);
  // Unknown or already ended identifiers are ignored, so ending a task twice has no effect.
  if (found == backgroundTasks_.end()) return;
  environment_.dispatch.mainQueue()->cancelDelayed(found->second.expiry);
  backgroundTasks_.erase(found);
}

std::vector<std::string> UIApplication::runningBackgroundTasks() const {
  std::vector<std::string> names;
  // The map is sorted by identifier, so the names come out in the order the tasks began.
  for (const auto& [identifier, task] : backgroundTasks_) names.push_back(task.name);
  return names;
}

}  // namespace zol
