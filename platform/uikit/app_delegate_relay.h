#pragma once
// AppDelegateRelay: lets interceptors see the application delegate's callbacks. Once
// installed, the application consults the relay instead of the delegate's class for
// every relayed callback (C++ cannot give the delegate object a generated subclass,
// so the relay stands where that subclass would). A relayed callback goes to every
// registered interceptor that implements it, in no defined order, and then to the
// delegate's own implementation when it has one.
//
// The remote-notification callback hands each of them a completion of its own; when
// all have answered, the system's completion is called once, on the main queue: new
// data when any reported new data, otherwise failed when all reported failed (or
// nobody took it), otherwise no data.
//
// Enabled unless the Info.plist holds "FirebaseAppDelegateProxyEnabled" or
// "ZOLAppDelegateRelayEnabled" as a number (or boolean) with the value false; never
// inside an application extension. Installing is once per application, main thread
// only; registering interceptors is thread-safe. Interceptors are held weakly; one
// that has gone is dropped the next time interceptors are notified.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"
#include "platform/uikit/ui_application_delegate_callbacks.h"

namespace zol {

inline constexpr std::string_view kAppDelegateProxyEnabledKey = "FirebaseAppDelegateProxyEnabled";
inline constexpr std::string_view kAppDelegateRelayEnabledKey = "ZOLAppDelegateRelayEnabled";

class AppDelegateRelay final : public UIApplicationDelegateCallbacks {
 public:
  // Whether `infoDictionary` leaves the relay on (see above).
  static bool enabledByInfo(const Value& infoDictionary);

  // `own` is the delegate's class: its own callbacks; it outlives the relay.
  AppDelegateRelay(bool enabled, std::shared_ptr<TaskRunner> mainQueue, UIApplicationDelegateCallbacks& own);
  AppDelegateRelay(const AppDelegateRelay&) = delete;
  AppDelegateRelay& operator=(const AppDelegateRelay&) = delete;

  bool isEnabled() const { return enabled_; }
  bool isInstalled() const { return installed_; }
  // Puts the relay in front of the delegate. False when it is disabled; installing
  // again changes nothing.
  bool install();

  // Returns the interceptor's generated identifier.
  std::string registerInterceptor(std::weak_ptr<UIApplicationDelegateCallbacks> interceptor);
  void unregisterInterceptor(const std::string& identifier);
  std::size_t interceptorCount() const;

  // The relayed callbacks: all of them, whatever the delegate has.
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
  // The live interceptors that implement `callback`; drops the ones that have gone.
  std::vector<std::shared_ptr<UIApplicationDelegateCallbacks>> interceptorsFor(AppDelegateCallback callback);

  const bool enabled_;
  std::shared_ptr<TaskRunner> mainQueue_;
  UIApplicationDelegateCallbacks& own_;
  bool installed_ = false;

  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<UIApplicationDelegateCallbacks>> interceptors_;
  std::uint64_t nextIdentifier_ = 1;
};

}  // namespace zol
