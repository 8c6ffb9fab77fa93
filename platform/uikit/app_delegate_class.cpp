/*
 * Sends each application callback to at most one receiver, looked up again on every call by
 * implementer(): the wrapped delegate if it responds, otherwise the handler stored for that
 * callback, otherwise nobody. The event methods share this pattern of lookup and forward, and
 * those returning bool give false when the lookup finds nobody. addCallback() fills the map that
 * the lookup falls back on.
 */
#include "platform/uikit/app_delegate_class.h"

namespace zol {

bool AppDelegateClass::addCallback(AppDelegateCallback callback,
                                   std::shared_ptr<UIApplicationDelegateCallbacks> handler) {
  // respondsTo() covers earlier additions as well as the delegate, so the first handler attached
  // for a callback stays and a second is refused. Turning null away here lets implementer() treat
  // any entry it finds as a real receiver.
  if (!handler || respondsTo(callback)) return false;
  added_.emplace(callback, std::move(handler));
  return true;
}

UIApplicationDelegateCallbacks* AppDelegateClass::implementer(AppDelegateCallback callback) const {
  // Asking the delegate first on each call means that, should it begin to respond later, it takes
  // precedence over a handler already attached.
  if (delegate_.respondsTo(callback)) return &delegate_;
  auto found = added_.find(callback);
  return found != added_.end() ? found->second.get() : nullptr;
}

bool AppDelegateClass::respondsTo(AppDelegateCallback callback) const { return implementer(callback) != nullptr; }

void AppDelegateClass::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                        const std::string& deviceToken) {
  if (auto* target = implementer(AppDelegateCallback::DidRegisterForRemoteNotifications)) {
    target->didRegisterForRemoteNotificationsWithDeviceToken(application, deviceToken);
  }
}

void AppDelegateClass::didFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                                        const Error& error) {
  if (auto* target = implementer(AppDelegateCallback::DidFailToRegisterForRemoteNotifications)) {
    target->didFailToRegisterForRemoteNotificationsWithError(application, error);
  }
}

void AppDelegateClass::didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                                    FetchCompletion completion) {
  if (auto* target = implementer(AppDelegateCallback::DidReceiveRemoteNotification)) {
    target->didReceiveRemoteNotification(application, userInfo, std::move(completion));
  }
}

bool AppDelegateClass::openURL(UIApplication& application, const std::string& url, const Value& options) {
  auto* target = implementer(AppDelegateCallback::OpenURL);
  return target && target->openURL(application, url, options);
}

bool AppDelegateClass::openURL(UIApplication& application, const std::string& url,
                               const std::string& sourceApplication, const Value& annotation) {
  // The two openURL overloads are looked up under different enumerators, so a handler attached for
  // one is not consulted for the other.
  auto* target = implementer(AppDelegateCallback::OpenURLWithSourceApplication);
  return target && target->openURL(application, url, sourceApplication, annotation);
}

bool AppDelegateClass::continueUserActivity(UIApplication& application, const NSUserActivity& activity,
                                            RestorationHandler restoration) {
  auto* target = implementer(AppDelegateCallback::ContinueUserActivity);
  return target && target->continueUserActivity(application, activity, std::move(restoration));
}

void AppDelegateClass::handleEventsForBackgroundURLSession(UIApplication& application, const std::string& identifier,
                                                           std::function<void()> completion) {
  if (auto* target = implementer(AppDelegateCallback::HandleEventsForBackgroundURLSession)) {
    target->handleEventsForBackgroundURLSession(application, identifier, std::move(completion));
  }
}

}  // namespace zol
