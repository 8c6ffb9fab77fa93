#pragma once
// NotificationCenterHandler: the messaging layer's delegate of the notification centre.
// It takes the place of the delegate that was set before (held weakly) and passes on
// to it what that delegate implements.
// - Foreground presentation: options from the JSON configuration
//   (foregroundPresentationOptions); a messaging notification ("gcm.message_id")
//   without "contentAvailable" also goes out as "messaging_message_received".
// - A tap on a messaging notification: "messaging_notification_opened", and the record
//   is kept as the opening notification (the last one wins) until it is taken.
// - Notification settings opened: passed on when the previous delegate implements it;
//   otherwise "messaging_settings_for_notification_opened" and the settings flag.
//
// Main thread; each completion is called exactly once.

#include <memory>
#include <mutex>
#include <optional>

#include "messaging/service_event_emitter.h"
#include "platform/notifications/user_notification_center.h"

namespace zol::messaging {

class NotificationCenterHandler final : public UNUserNotificationCenterDelegate {
 public:
  NotificationCenterHandler(ServiceEventEmitter& events, UNNotificationPresentationOptions foregroundOptions,
                            std::shared_ptr<UNUserNotificationCenterDelegate> previous);

  // The opening notification's record, cleared by this read; none when none is kept.
  std::optional<Value> takeOpeningRecord();
  // True once after the settings were opened from a notification.
  bool takeSettingsOpened();

  bool respondsTo(Callback callback) const override;
  void willPresentNotification(UNUserNotificationCenter& center, const UNNotification& notification,
                               PresentationCompletion completion) override;
  void didReceiveNotificationResponse(UNUserNotificationCenter& center, const UNNotificationResponse& response,
                                      ResponseCompletion completion) override;
  void openSettingsForNotification(UNUserNotificationCenter& center,
                                   const std::optional<UNNotification>& notification) override;

 private:
  // The previous delegate when it is still there and implements `callback`.
  std::shared_ptr<UNUserNotificationCenterDelegate> previousFor(Callback callback) const;

  ServiceEventEmitter& events_;
  const UNNotificationPresentationOptions foregroundOptions_;
  std::weak_ptr<UNUserNotificationCenterDelegate> previous_;
  bool previousPresents_ = false;
  bool previousResponds_ = false;
  bool previousOpensSettings_ = false;

  mutable std::mutex mutex_;
  std::optional<Value> openingRecord_;
  bool settingsOpened_ = false;
};

}  // namespace zol::messaging
