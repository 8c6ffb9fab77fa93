#pragma once
// The application delegate's callbacks as the system finds them on its class: the
// delegate's own, plus those attached at run time for callbacks it lacks
// (class_addMethod). Attaching never replaces a callback the delegate has.
// Main thread only.

#include <map>
#include <memory>

#include "platform/uikit/ui_application_delegate_callbacks.h"

namespace zol {

class AppDelegateClass final : public UIApplicationDelegateCallbacks {
 public:
  explicit AppDelegateClass(UIApplicationDelegateCallbacks& delegate) : delegate_(delegate) {}

  // Attaches `handler` for `callback`; false (nothing attached) when the class already
  // has that callback.
  bool addCallback(AppDelegateCallback callback, std::shared_ptr<UIApplicationDelegateCallbacks> handler);

  bool respondsTo(AppDelegateCallback callback) const override;
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                        const std::string& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application, const Error& error) override;
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    FetchCompletion completion) override;
  bool openURL(UIApplication& application, const std::string& url, const Value& options) override;
  bool openURL(UIApplication& application, const std::string& url, const std::string& sourceApplication,
               const Value& annotation) override;
  bool continueUserActivity(UIApplication& application, const NSUserActivity& activity,
                            RestorationHandler restoration) override;
  void handleEventsForBackgroundURLSession(UIApplication& application, const std::string& identifier,
                                           std::function<void()> completion) override;

 private:
  // Who implements `callback`: the delegate, an attached handler, or nobody.
  UIApplicationDelegateCallbacks* implementer(AppDelegateCallback callback) const;

  UIApplicationDelegateCallbacks& delegate_;
  std::map<AppDelegateCallback, std::shared_ptr<UIApplicationDelegateCallbacks>> added_;
};

}  // namespace zol
