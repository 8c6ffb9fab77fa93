#pragma once
// The messaging client's own handling of a received payload (from the application
// delegate or the notification centre): duplicate suppression, time-bound messages
// scheduled as local notifications, and "gcm.app_link" offered to the application
// delegate as a continued web-browsing activity.
//
// A message identifier is handled once per process, unless the message is time-bound.
// A background message ("aps"."content-available" true) is also remembered across
// runs (BackgroundMessageMemory) until now plus "gcm.ttl" seconds (28 days without
// one), and a repeat is not handled at all.
//
// Main thread. The app link is offered on the main queue, after the call returns.

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "messaging/push/background_message_memory.h"
#include "platform/dispatch.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr Duration kDefaultBackgroundMessageTtl = std::chrono::seconds(2419200);

class ClientMessageHandler {
 public:
  ClientMessageHandler(std::shared_ptr<UNUserNotificationCenter> center, std::shared_ptr<TaskRunner> mainQueue,
                       std::shared_ptr<BackgroundMessageMemory> memory);

  void handle(const Value& payload);

 private:
  // False when the message was handled before and must not be again.
  bool isNew(const Value& payload, const std::string& identifier);
  void scheduleTimeBound(const Value& payload);
  void offerAppLink(const std::string& link);

  std::shared_ptr<UNUserNotificationCenter> center_;
  std::shared_ptr<TaskRunner> mainQueue_;
  std::shared_ptr<BackgroundMessageMemory> memory_;
  std::mutex mutex_;
  std::set<std::string> handled_;
};

}  // namespace zol::messaging
