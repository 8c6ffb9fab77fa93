#pragma once
// The application-delegate callbacks that the system may find on a delegate or that
// others may attach to it: remote-notification registration and delivery, URL
// opening, user-activity continuation and background transfer events. A delegate (or
// an interceptor) says which it implements, as respondsToSelector: would; the
// application calls only those. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

class UIApplication;

enum class AppDelegateCallback {
  DidRegisterForRemoteNotifications,
  DidFailToRegisterForRemoteNotifications,
  DidReceiveRemoteNotification,
  OpenURL,                       // application:openURL:options:
  OpenURLWithSourceApplication,  // application:openURL:sourceApplication:annotation:
  ContinueUserActivity,
  HandleEventsForBackgroundURLSession,
};

enum class UIBackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

inline constexpr std::string_view NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

struct NSUserActivity {
  std::string activityType;
  std::optional<std::string> webpageURL;
  Value userInfo = Value::object();
};

class UIApplicationDelegateCallbacks {
 public:
  using FetchCompletion = std::function<void(UIBackgroundFetchResult)>;
  using RestorationHandler = std::function<void(const Value& restorableObjects)>;

  virtual ~UIApplicationDelegateCallbacks() = default;
  virtual bool respondsTo(AppDelegateCallback) const { return false; }

  // `deviceToken` holds the token's raw bytes.
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::string& /*deviceToken*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Error&) {}
  // `completion` is to be called exactly once with what the fetch found.
  virtual void didReceiveRemoteNotification(UIApplication&, const Value& /*userInfo*/, FetchCompletion completion) {
    completion(UIBackgroundFetchResult::NoData);
  }
  virtual bool openURL(UIApplication&, const std::string& /*url*/, const Value& /*options*/) { return false; }
  virtual bool openURL(UIApplication&, const std::string& /*url*/, const std::string& /*sourceApplication*/,
                       const Value& /*annotation*/) {
    return false;
  }
  virtual bool continueUserActivity(UIApplication&, const NSUserActivity&, RestorationHandler) { return false; }
  virtual void handleEventsForBackgroundURLSession(UIApplication&, const std::string& /*identifier*/,
                                                   std::function<void()> completion) {
    completion();
  }
};

}  // namespace zol
