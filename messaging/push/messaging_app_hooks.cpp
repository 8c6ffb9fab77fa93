/*
 * Settles waiting registerDevice calls from the system's callbacks and splits arriving messages by
 * application state. Waiting results share one map keyed by a rising id: a success or failure
 * answer settles the whole map, while a timer settles one id if it is still there. Whoever settles
 * a result takes it out of the map first, so the later party finds nothing. A background message
 * starts its answer timer before its record goes to the gate.
 */
#include "messaging/push/messaging_app_hooks.h"

#include "messaging/push/message_record.h"
#include "messaging/push/push_events.h"
#include "messaging/service_rejection.h"
#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";
// The 10 seconds in this text repeat kRegistrationCheckDelay; change both together.
constexpr std::string_view kNoAnswerMessage =
    "registerDevice asked the system to register for remote notifications, but it did not answer within 10 seconds; "
    "the application may lack the permission or the remote-notification entitlement";

}  // namespace

MessagingAppHooks::MessagingAppHooks(Services services)
    : services_(std::move(services)), self_(std::make_shared<MessagingAppHooks*>(this)) {}

// Queued tasks hold this cell weakly and check it for null, so after destruction they return
// without touching the object.
MessagingAppHooks::~MessagingAppHooks() { *self_ = nullptr; }

bool MessagingAppHooks::respondsTo(AppDelegateCallback callback) const {
  return callback == AppDelegateCallback::DidRegisterForRemoteNotifications ||
         callback == AppDelegateCallback::DidFailToRegisterForRemoteNotifications ||
         callback == AppDelegateCallback::DidReceiveRemoteNotification;
}

void MessagingAppHooks::registerDevice(UIApplication& application, PendingResult pending) {
  if (application.isRegisteredForRemoteNotifications()) return pending.resolve(true);
  const std::uint64_t id = nextRegistration_++;
  // Stored before the system is asked, so even an immediate answer finds it.
  pending_.emplace(id, std::move(pending));
  services_.mainQueue->post([weak = std::weak_ptr(self_), id] {
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->services_.mainQueue->postDelayed(
        [weak, id] {
          if (auto self = weak.lock(); self && *self) (*self)->checkRegistration(id);
        },
        kRegistrationCheckDelay);
    // With no application nothing is asked, and the timer set above rejects the call.
    if (UIApplication* application = UIApplication::shared()) application->registerForRemoteNotifications();
  });
}

void MessagingAppHooks::checkRegistration(std::uint64_t id) {
  auto found = pending_.find(id);
  if (found == pending_.end()) return;
  PendingResult pending = std::move(found->second);
  // Erased before the rejection, so code it runs cannot meet this entry again.
  pending_.erase(found);
  ServiceRejection::explicitFailure("unknown-error", std::string(kNoAnswerMessage)).rejectInto(pending);
}

void MessagingAppHooks::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                         const std::string& deviceToken) {
  if (services_.deviceTokenArrived) services_.deviceTokenArrived(deviceToken);
  auto waiting = std::move(pending_);
  // A moved-from map has no guaranteed content; clearing makes it empty for calls added while the
  // loop settles the old ones.
  pending_.clear();
  const bool registered = application.isRegisteredForRemoteNotifications();
  for (auto& [id, pending] : waiting) pending.resolve(registered);
}

void MessagingAppHooks::didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Error& error) {
  auto waiting = std::move(pending_);
  pending_.clear();
  for (auto& [id, pending] : waiting) ServiceRejection::fromError(error).rejectInto(pending);
}

void MessagingAppHooks::didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                                     FetchCompletion completion) {
  // Someone else's notification: answered at once so the system still hears a result.
  if (payloadText(userInfo, "gcm.message_id").empty()) return completion(UIBackgroundFetchResult::NoData);
  Value record = messageRecord(userInfo);
  if (application.applicationState() != UIApplicationState::Background) {
    services_.events.send(std::string(push_events::kMessageReceived), std::move(record));
    return completion(UIBackgroundFetchResult::NoData);
  }
  // Messages arriving at 0 s and 10 s are answered at 25 s and 35 s, and each ends its own task.
  const UIBackgroundTaskIdentifier task = application.beginBackgroundTask("messaging background message", [] {});
  // Each message keeps its own completion, so a second one arriving within the
  // allowance cannot leave the first unanswered.
  services_.mainQueue->postDelayed(
      [completion = std::move(completion), task] {
        completion(UIBackgroundFetchResult::NewData);
        // The task ends after the answer, as the system may suspend the application once it is
        // over.
        if (UIApplication* application = UIApplication::shared()) application->endBackgroundTask(task);
      },
      kBackgroundFetchAllowance);
  services_.gate.pass(std::move(record));
}

}  // namespace zol::messaging
