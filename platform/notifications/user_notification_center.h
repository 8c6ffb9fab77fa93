#pragma once
// The device's notification centre as one application sees it
// (UNUserNotificationCenter.currentNotificationCenter), with the device's side of it:
// the permission prompt that waits for the person's answer, notifications shown
// while the application is in the foreground or not, local requests whose calendar
// triggers fire on the platform clock, and the person's taps.
//
// Threads: the application's calls may come from any thread; their work and every
// completion run on the main queue, exactly once. The device's side (answer, deliver,
// respond, open settings, listings) is main-thread only. The delegate is held weakly
// and is called on the main thread, only for the callbacks it says it implements.
//
// Permission lives in the device's data (NotificationStateStore); requests and
// delivered notifications live for the run.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/foundation/calendar.h"
#include "platform/notifications/notification_state_store.h"
#include "platform/notifications/notification_types.h"

namespace zol {

class UNUserNotificationCenter;

inline constexpr std::string_view kUNErrorDomain = "UNErrorDomain";
namespace un_error {
inline constexpr long kNotificationsNotAllowed = 1;
inline constexpr long kNotificationInvalidNoDate = 1400;
inline constexpr long kNotificationInvalidNoContent = 1401;
// The simulated device keeps at most UNUserNotificationCenter::kMaxPendingRequests.
inline constexpr long kTooManyPendingRequests = 1500;
}  // namespace un_error

class UNUserNotificationCenterDelegate {
 public:
  enum class Callback { WillPresent, DidReceiveResponse, OpenSettings };
  using PresentationCompletion = std::function<void(UNNotificationPresentationOptions)>;
  using ResponseCompletion = std::function<void()>;

  virtual ~UNUserNotificationCenterDelegate() = default;
  // Which callbacks this delegate implements (respondsToSelector:); the centre calls
  // no other, and an observer can tell what it would be passing on to.
  virtual bool respondsTo(Callback callback) const = 0;
  // A notification is about to show while the application is in the foreground.
  virtual void willPresentNotification(UNUserNotificationCenter&, const UNNotification&,
                                       PresentationCompletion completion) {
    completion(UNNotificationPresentationOptions::None);
  }
  // The person opened (or acted on) a notification.
  virtual void didReceiveNotificationResponse(UNUserNotificationCenter&, const UNNotificationResponse&,
                                              ResponseCompletion completion) {
    completion();
  }
  // The person asked for the application's notification settings, from a
  // notification or (none) from the device's settings.
  virtual void openSettingsForNotification(UNUserNotificationCenter&, const std::optional<UNNotification>&) {}
};

struct UNUserNotificationCenterConfig {
  std::shared_ptr<NotificationStateStore> store;
  std::shared_ptr<TaskRunner> mainQueue;
  Calendar calendar;  // the device's calendar and time zone, for triggers
};

class UNUserNotificationCenter : public std::enable_shared_from_this<UNUserNotificationCenter> {
 public:
  using AuthorizationCompletion = std::function<void(bool granted, std::optional<Error> error)>;
  using ErrorCompletion = std::function<void(std::optional<Error> error)>;
  // Sees a notification just before the delegate's own presentation or response
  // callback, whichever delegate is set, as long as it implements that callback.
  using DelegateCallbackObserver = std::function<void(const UNNotification&)>;

  static constexpr std::size_t kMaxPendingRequests = 64;
  static constexpr std::size_t kMaxDeliveredNotifications = 64;

  // How one notification went: shown in the list (and so open to a tap), and the
  // options the delegate chose when it was asked.
  struct Delivery {
    bool shown = false;
    bool delegateAsked = false;
    UNNotificationPresentationOptions options = UNNotificationPresentationOptions::None;
    std::string reason;  // why it was not shown, when it was not
  };

  static std::shared_ptr<UNUserNotificationCenter> create(UNUserNotificationCenterConfig config);
  ~UNUserNotificationCenter();
  UNUserNotificationCenter(const UNUserNotificationCenter&) = delete;
  UNUserNotificationCenter& operator=(const UNUserNotificationCenter&) = delete;

  // ---- The application's side.
  void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate);
  std::shared_ptr<UNUserNotificationCenterDelegate> delegate() const;
  std::uint64_t addDelegateCallbackObserver(DelegateCallbackObserver observer);
  void removeDelegateCallbackObserver(std::uint64_t identifier);

  // Before the person decides, the request waits for answerAuthorizationRequest (a
  // provisional request is granted without asking). Once decided, answers at once.
  void requestAuthorization(UNAuthorizationOptions options, AuthorizationCompletion completion);
  void getNotificationSettings(std::function<void(UNNotificationSettings)> completion);
  // Replaces a pending request with the same identifier. Fails when notifications are
  // not allowed, when the trigger has no date ahead, or with too many pending.
  void addNotificationRequest(UNNotificationRequest request, ErrorCompletion completion);
  void getPendingNotificationRequests(std::function<void(std::vector<UNNotificationRequest>)> completion);
  void getDeliveredNotifications(std::function<void(std::vector<UNNotification>)> completion);
  void removePendingNotificationRequests(std::vector<std::string> identifiers);
  void removeAllPendingNotificationRequests();
  void removeDeliveredNotifications(std::vector<std::string> identifiers);
  void removeAllDeliveredNotifications();

  // ---- The device's side (main thread).
  // Whether the application is in the foreground now; set by the application.
  void setForegroundQuery(std::function<bool()> isInForeground);
  UNNotificationSettings notificationSettings() const;
  // The options of the permission prompt showing now, if one is.
  std::optional<UNAuthorizationOptions> showingAuthorizationPrompt() const;
  // The person's answer to the prompt; an error when none is showing.
  Expected<UNAuthorizationStatus> answerAuthorizationRequest(bool allow);

  // Shows `notification` as the device would now: asks the delegate while the
  // application is in the foreground, otherwise puts it in the list. `done` runs on
  // the main thread once the outcome is known.
  void deliver(UNNotification notification, std::function<void(Delivery)> done);
  // The person's response to a notification; takes it off the list. True when a
  // delegate took it; `completed` runs on the main thread once that delegate completed.
  bool respond(UNNotification notification, std::string actionIdentifier, std::function<void()> completed = {});
  // The delivered notification with `identifier`, if it is in the list.
  std::optional<UNNotification> deliveredNotification(const std::string& identifier) const;
  // Whether a delegate took the call.
  bool openSettings(const std::optional<UNNotification>& notification);

  std::vector<UNNotification> deliveredNotifications() const;
  std::vector<UNNotificationRequest> pendingRequests() const;
  std::optional<Date> nextTriggerDate(const std::string& identifier) const;
  const Calendar& calendar() const { return config_.calendar; }
  Clock& clock() const { return config_.mainQueue->clock(); }

 private:
  explicit UNUserNotificationCenter(UNUserNotificationCenterConfig config) : config_(std::move(config)) {}

  struct Pending {
    UNNotificationRequest request;
    Date fireDate;
    Clock::TimerId timer = 0;
  };
  struct WaitingAuthorization {
    UNAuthorizationOptions options;
    AuthorizationCompletion completion;
  };

  void onMain(std::function<void(UNUserNotificationCenter&)> work);
  std::optional<Error> schedule(UNNotificationRequest request);
  void fire(const std::string& identifier, Clock::TimerId timer);
  void addDelivered(UNNotification notification);
  void notifyObservers(const UNNotification& notification);
  void saveAuthorization(UNAuthorizationStatus status, UNAuthorizationOptions granted);

  UNUserNotificationCenterConfig config_;
  std::function<bool()> isInForeground_;

  mutable std::mutex delegateMutex_;
  std::weak_ptr<UNUserNotificationCenterDelegate> delegate_;
  std::map<std::uint64_t, DelegateCallbackObserver> observers_;
  std::uint64_t nextObserverId_ = 1;

  // Main thread only.
  std::vector<WaitingAuthorization> waitingAuthorizations_;
  std::map<std::string, Pending> pending_;
  std::vector<UNNotification> delivered_;
};

}  // namespace zol
