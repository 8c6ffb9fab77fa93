/*
 * Turns notification centre callbacks into script events while keeping an earlier delegate
 * working. Each callback builds a record from the notification's payload, stores what a later read
 * needs, sends the event, and then deals with the earlier delegate and the completion. The opening
 * record and the settings flag are the state shared with readers: a mutex guards them, and a read
 * clears them.
 */
#include "messaging/push/notification_center_handler.h"

#include "messaging/push/message_record.h"
#include "messaging/push/push_events.h"

namespace zol::messaging {
namespace {

// Returns a reference into the notification, so it is valid only as long as the notification is.
const Value& payloadOf(const UNNotification& notification) { return notification.request.content.userInfo; }

bool isMessagingNotification(const Value& payload) { return !payloadText(payload, "gcm.message_id").empty(); }

}  // namespace

NotificationCenterHandler::NotificationCenterHandler(ServiceEventEmitter& events,
                                                     UNNotificationPresentationOptions foregroundOptions,
                                                     std::shared_ptr<UNUserNotificationCenterDelegate> previous)
    : events_(events), foregroundOptions_(foregroundOptions), previous_(previous) {
  // The earlier delegate is asked once, here; what it implements later is not noticed.
  if (previous) {
    previousPresents_ = previous->respondsTo(Callback::WillPresent);
    previousResponds_ = previous->respondsTo(Callback::DidReceiveResponse);
    previousOpensSettings_ = previous->respondsTo(Callback::OpenSettings);
  }
}

std::shared_ptr<UNUserNotificationCenterDelegate> NotificationCenterHandler::previousFor(Callback callback) const {
  const bool implements = callback == Callback::WillPresent          ? previousPresents_
                          : callback == Callback::DidReceiveResponse ? previousResponds_
                                                                     : previousOpensSettings_;
  // The lock gives the caller shared ownership, so the delegate stays alive during the forwarded
  // call; null means the caller uses its own behaviour.
  return implements ? previous_.lock() : nullptr;
}

// True even for callbacks the earlier delegate lacks, since each has a fallback here.
bool NotificationCenterHandler::respondsTo(Callback) const { return true; }

void NotificationCenterHandler::willPresentNotification(UNUserNotificationCenter& center,
                                                        const UNNotification& notification,
                                                        PresentationCompletion completion) {
  const Value& payload = payloadOf(notification);
  if (isMessagingNotification(payload)) {
    Value record = messageRecord(payload);
    // A payload with content-available also reaches the application delegate, whose hook sends
    // this same event; sending here too would report the message twice.
    if (!record.contains("contentAvailable")) events_.send(std::string(push_events::kMessageReceived), std::move(record));
  }
  // The previous delegate is told, but the configuration decides the presentation.
  if (auto previous = previousFor(Callback::WillPresent))
    previous->willPresentNotification(center, notification, [](UNNotificationPresentationOptions) {});
  completion(foregroundOptions_);
}

void NotificationCenterHandler::didReceiveNotificationResponse(UNUserNotificationCenter& center,
                                                               const UNNotificationResponse& response,
                                                               ResponseCompletion completion) {
  const Value& payload = payloadOf(response.notification);
  if (isMessagingNotification(payload)) {
    Value record = messageRecord(payload);
    {
      std::lock_guard lock(mutex_);
      // Kept before the event goes out, so a listener that reads the opening record at once finds
      // it. The lock is released before sending because the mutex is not recursive and a listener
      // may call back into takeOpeningRecord.
      openingRecord_ = record;
    }
    events_.send(std::string(push_events::kNotificationOpened), std::move(record));
  }
  // The earlier delegate takes over the completion here, so it must not also be called below.
  if (auto previous = previousFor(Callback::DidReceiveResponse))
    return previous->didReceiveNotificationResponse(center, response, std::move(completion));
  completion();
}

void NotificationCenterHandler::openSettingsForNotification(UNUserNotificationCenter& center,
                                                            const std::optional<UNNotification>& notification) {
  if (auto previous = previousFor(Callback::OpenSettings))
    return previous->openSettingsForNotification(center, notification);
  // Settings opened without a notification give the empty record {"data": {}}.
  Value record = messageRecord(notification ? payloadOf(*notification) : Value());
  {
    std::lock_guard lock(mutex_);
    settingsOpened_ = true;
  }
  events_.send(std::string(push_events::kSettingsForNotificationOpened), std::move(record));
}

std::optional<Value> NotificationCenterHandler::takeOpeningRecord() {
  std::lock_guard lock(mutex_);
  return std::exchange(openingRecord_, std::nullopt);
}

bool NotificationCenterHandler::takeSettingsOpened() {
  std::lock_guard lock(mutex_);
  return std::exchange(settingsOpened_, false);
}

}  // namespace zol::messaging
