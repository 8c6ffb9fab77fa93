/*
 * Records what the notification and application layers hand to their delegates, in public vectors
 * a test can read. The set given at construction decides what respondsTo answers; the callbacks
 * themselves do not consult it. Where a completion can be held, the call is recorded first, then
 * the completion either runs with the answer the test set or is moved into a vector.
 * Application-delegate objects can share one journal, which gives the order of calls across them,
 * while the vectors keep each object's arguments.
 */
#pragma once
// Stand-ins for what the application attaches to notifications, recording every call:
// a notification-centre delegate, an application-delegate interceptor and an
// application delegate with remote-notification callbacks. Each implements the
// callbacks it is given; completions either answer at once with a set value or are
// kept for the test to call. Test thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/notifications/user_notification_center.h"
#include "platform/uikit/ui_application.h"

namespace zol {

class FakeNotificationCenterDelegate final : public UNUserNotificationCenterDelegate {
 public:
  explicit FakeNotificationCenterDelegate(std::set<Callback> implemented = {Callback::WillPresent,
                                                                            Callback::DidReceiveResponse,
                                                                            Callback::OpenSettings})
      : implemented_(std::move(implemented)) {}

  bool respondsTo(Callback callback) const override { return implemented_.contains(callback); }
  void willPresentNotification(UNUserNotificationCenter&, const UNNotification& notification,
                               PresentationCompletion completion) override {
    // Recorded before completing, so code run by the completion already sees this notification.
    presented.push_back(notification);
    if (presentationAnswer) {
      completion(*presentationAnswer);
    } else {
      // The test must call the kept completion itself; setting presentationAnswer afterwards does
      // not release it.
      heldPresentations.push_back(std::move(completion));
    }
  }
  void didReceiveNotificationResponse(UNUserNotificationCenter&, const UNNotificationResponse& response,
                                      ResponseCompletion completion) override {
    responses.push_back(response);
    // Responses have no held mode: the completion is called before this returns.
    completion();
  }
  void openSettingsForNotification(UNUserNotificationCenter&, const std::optional<UNNotification>& notification) override {
    // A call without a notification adds an empty entry, so the size still counts calls.
    settingsOpened.push_back(notification);
  }

  // None: keep presentation completions in heldPresentations.
  std::optional<UNNotificationPresentationOptions> presentationAnswer = UNNotificationPresentationOptions::Banner;
  std::vector<UNNotification> presented;
  std::vector<PresentationCompletion> heldPresentations;
  std::vector<UNNotificationResponse> responses;
  std::vector<std::optional<UNNotification>> settingsOpened;

 private:
  std::set<Callback> implemented_;
};

// Implements the remote-notification callbacks (or those given) and records them under
// `name` in a shared journal, so tests see who was called in which order.
class FakeAppDelegateCallbacks : public UIApplicationDelegateCallbacks {
 public:
  using Journal = std::vector<std::string>;

  // `journal` must not be null, as the callbacks write to it unchecked. Two objects given the same
  // one mix their entries in call order, such as "first:token" then "second:token".
  FakeAppDelegateCallbacks(std::string name, std::shared_ptr<Journal> journal,
                           std::set<AppDelegateCallback> implemented = {
                               AppDelegateCallback::DidRegisterForRemoteNotifications,
                               AppDelegateCallback::DidFailToRegisterForRemoteNotifications,
                               AppDelegateCallback::DidReceiveRemoteNotification})
      : name_(std::move(name)), journal_(std::move(journal)), implemented_(std::move(implemented)) {}

  bool respondsTo(AppDelegateCallback callback) const override { return implemented_.contains(callback); }
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::string& deviceToken) override {
    journal_->push_back(name_ + ":token");
    tokens.push_back(deviceToken);
  }
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Error& error) override {
    journal_->push_back(name_ + ":failure");
    failures.push_back(error);
  }
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    FetchCompletion completion) override {
    journal_->push_back(name_ + ":remote");
    received.push_back(userInfo);
    // The state is read during the call, since it may change later. states[i] belongs to
    // received[i], as both grow by one here.
    states.push_back(application.applicationState());
    // With a result set, the completion runs inside this call; a test that needs a fetch left open
    // resets fetchAnswer beforehand.
    if (fetchAnswer) {
      completion(*fetchAnswer);
    } else {
      heldFetches.push_back(std::move(completion));
    }
  }
  // Claims the activity by returning true and drops the restoration handler without calling it.
  bool continueUserActivity(UIApplication&, const NSUserActivity& activity, RestorationHandler) override {
    journal_->push_back(name_ + ":activity");
    activities.push_back(activity);
    return true;
  }

  // None: keep fetch completions in heldFetches.
  std::optional<UIBackgroundFetchResult> fetchAnswer = UIBackgroundFetchResult::NoData;
  std::vector<std::string> tokens;
  std::vector<Error> failures;
  std::vector<Value> received;
  std::vector<UIApplicationState> states;
  std::vector<FetchCompletion> heldFetches;
  std::vector<NSUserActivity> activities;

 private:
  std::string name_;
  // Shared ownership keeps the journal alive for as long as an object can still write to it.
  std::shared_ptr<Journal> journal_;
  std::set<AppDelegateCallback> implemented_;
};

// An application delegate with one window and, optionally, its own remote-notification
// callbacks (FakeAppDelegateCallbacks' behaviour).
class FakeNotificationAppDelegate final : public UIApplicationDelegate {
 public:
  // The fixed name marks this object's journal entries, so a remote notification shows as
  // "delegate:remote".
  FakeNotificationAppDelegate(std::shared_ptr<FakeAppDelegateCallbacks::Journal> journal,
                              std::set<AppDelegateCallback> implemented)
      : own("delegate", std::move(journal), std::move(implemented)), window_(std::make_shared<UIWindow>(Rect{})) {}

  bool didFinishLaunchingWithOptions(UIApplication&, const std::optional<Value>& launchOptions) override {
    // `this->` is needed because the parameter hides the member of the same name.
    this->launchOptions = launchOptions;
    return true;
  }
  std::shared_ptr<UIWindow> window() const override { return window_; }

  // Answers from own's set, so the set passed to this constructor governs both objects.
  bool respondsTo(AppDelegateCallback callback) const override { return own.respondsTo(callback); }
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application, const std::string& token) override {
    own.didRegisterForRemoteNotificationsWithDeviceToken(application, token);
  }
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application, const Error& error) override {
    own.didFailToRegisterForRemoteNotificationsWithError(application, error);
  }
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    FetchCompletion completion) override {
    // own.fetchAnswer decides whether the completion runs now; when it is empty, the completion
    // waits in own.heldFetches.
    own.didReceiveRemoteNotification(application, userInfo, std::move(completion));
  }
  bool continueUserActivity(UIApplication& application, const NSUserActivity& activity,
                            RestorationHandler restoration) override {
    return own.continueUserActivity(application, activity, std::move(restoration));
  }

  FakeAppDelegateCallbacks own;
  // Empty before launch and also after a launch without options, so it cannot tell the two apart.
  std::optional<Value> launchOptions;

 private:
  std::shared_ptr<UIWindow> window_;
};

}  // namespace zol
