/*
 * Turns remote payloads into notifications and passes them between the push log, the notification
 * centre and the application. A push is recorded first, and its entry is then amended under the
 * notification's identifier as the centre and the application report back. Taps and the settings
 * button share one sequence: leave the background, let the centre respond, then become active. The
 * state lives in the application's environment, and the functions here keep none between calls.
 */
#include "platform/linux/notifications/device_notifications.h"

#include "platform/foundation/crypto.h"
#include "platform/log.h"
#include "platform/notifications/apns_connection.h"
#include "platform/notifications/user_notification_center.h"

namespace zol::device_notifications {
namespace {

constexpr std::string_view kLogCategory = "UserNotifications";

const char* fetchResultName(UIBackgroundFetchResult result) {
  switch (result) {
    case UIBackgroundFetchResult::NewData: return "newData";
    case UIBackgroundFetchResult::NoData: return "noData";
    case UIBackgroundFetchResult::Failed: return "failed";
  }
  // Reached only for a value outside the three cases, which then counts as a failure.
  return "failed";
}

std::string upperHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The bytes are read as unsigned because a negative char would shift to a negative index into
  // the digits. The high half comes first, so the byte 10 gives "0A".
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// APNs wakes the application only for "content-available": 1.
bool wakesApplication(const Value& payload) {
  auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object()) return false;
  auto flag = aps->find("content-available");
  if (flag == aps->end()) return false;
  if (flag->is_boolean()) return flag->get<bool>();
  // The comparison as double accepts both 1 and 1.0. A text "1" is not a number and does not wake
  // the application.
  return flag->is_number() && flag->get<double>() == 1;
}

// The pointer is borrowed: the environment keeps owning the centre, and callers must not delete
// it.
Expected<UNUserNotificationCenter*> centerOf(UIApplication& application) {
  auto& center = application.environment().userNotificationCenter;
  if (!center) return unexpected(Error::make("control", 1, "this device has no notification centre"));
  return center.get();
}

// A tap or the settings button brings the application on screen before it hears of it.
void bringToForeground(UIApplication& application) {
  // Only the background state is changed; an application that is already inactive or active stays
  // as it is. Callers make it active themselves once the centre has responded.
  if (application.applicationState() == UIApplicationState::Background) {
    application.moveToState(UIApplicationState::Inactive);
  }
}

Value notificationValue(const UNNotification& notification) {
  Value value{{"identifier", notification.request.identifier},
              {"date", Calendar::isoText(notification.date)},
              {"content", notification.request.content.toValue()}};
  // The key is written even without a trigger, as null, so readers of the listing can rely on
  // finding it.
  value["trigger"] = notification.request.trigger ? notification.request.trigger->toValue() : Value(nullptr);
  return value;
}

}  // namespace

// Each call draws a new UUID, so the same payload sent twice makes two separate notifications. The
// date comes from the environment's dispatch clock.
UNNotification notificationFromPayload(UIApplication& application, const Value& payload) {
  UNNotificationRequest request{crypto::uuidString(), UNNotificationContent::fromRemotePayload(payload),
                                UNNotificationTrigger::push()};
  return UNNotification{std::move(request), application.environment().dispatch.clock()->wallNow()};
}

Expected<Value> deliverPush(UIApplication& application, const Value& payload) {
  if (!payload.is_object()) return unexpected(Error::make("control", 1, "\"payload\" must be a dictionary"));
  // The callbacks below capture this copy and the identifier by value, since they may run after
  // this function has returned.
  auto apns = application.environment().apns;
  if (!apns || !application.isRegisteredForRemoteNotifications()) {
    return unexpected(Error::make(
        "control", 1, "the application is not registered for remote notifications, so no push can reach it"));
  }
  auto center = centerOf(application);
  ZOL_TRY(center);

  UNNotification notification = notificationFromPayload(application, payload);
  // The identifier and the visibility are read now because the notification is moved into the
  // centre further down.
  const std::string identifier = notification.request.identifier;
  const bool visible = notification.request.content.isVisible();
  const bool wakes = wakesApplication(payload);
  // The entry starts out as if nothing had happened yet: not shown, not woken, no options and no
  // fetch result. The state is the one in which the push arrived, taken before any delivery can
  // change it.
  Value record{{"identifier", identifier},
               {"date", Calendar::isoText(notification.date)},
               {"state", applicationStateName(application.applicationState())},
               {"payload", payload},
               {"visible", visible},
               {"shown", false},
               {"presentationOptions", nullptr},
               {"woke", false},
               {"fetchResult", nullptr}};
  // Recording comes before delivery so that amendPush finds an entry even if a callback runs at
  // once.
  apns->recordPush(record);

  // Showing and waking are independent: a payload can do both, either one or neither.
  if (visible) {
    (*center)->deliver(std::move(notification), [apns, identifier](const UNUserNotificationCenter::Delivery& delivery) {
      Value changes{{"shown", delivery.shown}};
      // Stays null when the delegate was not asked, which differs from a delegate that was asked
      // and chose no options.
      if (delivery.delegateAsked) changes["presentationOptions"] = presentationOptionNames(delivery.options);
      if (!delivery.reason.empty()) changes["reason"] = delivery.reason;
      apns->amendPush(identifier, changes);
    });
  }
  if (wakes) {
    // The return value tells at once whether the application was woken; the fetch result follows
    // through the completion and is logged separately.
    const bool woke = application.deliverRemoteNotification(payload, [apns, identifier](UIBackgroundFetchResult result) {
      apns->amendPush(identifier, Value{{"fetchResult", fetchResultName(result)}});
    });
    apns->amendPush(identifier, Value{{"woke", woke}});
    // The answer below is built from this local record, so it is updated along with the log entry.
    record["woke"] = woke;
  }
  if (!visible && !wakes) {
    log::info(kLogCategory, "a push with nothing to show and no content-available reaches nobody");
  }
  Value answer{{"identifier", identifier}, {"state", record["state"]}, {"visible", visible}, {"woke", record["woke"]}};
  return answer;
}

Expected<Value> tapNotification(UIApplication& application, const std::optional<std::string>& identifier,
                                const std::optional<Value>& payload, std::string actionIdentifier) {
  auto center = centerOf(application);
  ZOL_TRY(center);
  UNNotification notification;
  // An identifier takes precedence if both are given. Every refusal in this chain returns before
  // the application's state is touched.
  if (identifier) {
    auto delivered = (*center)->deliveredNotification(*identifier);
    if (!delivered) return unexpected(Error::make("control", 1, "no delivered notification has identifier \"" + *identifier + "\""));
    notification = std::move(*delivered);
  } else if (payload && payload->is_object()) {
    notification = notificationFromPayload(application, *payload);
  } else {
    return unexpected(Error::make("control", 1, "give \"identifier\" (text) or \"payload\" (a dictionary)"));
  }
  // Copied because the notification is moved into respond() before the answer is built.
  const std::string tapped = notification.request.identifier;
  bringToForeground(application);
  // The centre responds before the application becomes active, so a tap from the background is
  // handled while it is still inactive. The move to active follows even if the response was not
  // delivered.
  const bool delivered = (*center)->respond(std::move(notification), std::move(actionIdentifier));
  application.moveToState(UIApplicationState::Active);
  return Value{{"identifier", tapped}, {"delivered", delivered}};
}

Expected<Value> openNotificationSettings(UIApplication& application, const std::optional<Value>& payload) {
  auto center = centerOf(application);
  ZOL_TRY(center);
  // Checked before bringToForeground, so a malformed payload leaves the application where it was.
  if (payload && !payload->is_object()) return unexpected(Error::make("control", 1, "\"payload\" must be a dictionary"));
  std::optional<UNNotification> notification;
  if (payload) notification = notificationFromPayload(application, *payload);
  bringToForeground(application);
  // Without a payload the optional stays empty, and the centre is told that no particular
  // notification led here.
  const bool delivered = (*center)->openSettings(notification);
  application.moveToState(UIApplicationState::Active);
  return Value{{"delivered", delivered}};
}

Value launchOptionsForNotification(const Value& payload) {
  Value options = Value::object();
  options[std::string(kUIApplicationLaunchOptionsRemoteNotificationKey)] = payload;
  return options;
}

void respondToLaunchNotification(UIApplication& application, const Value& payload) {
  auto center = centerOf(application);
  // A device without a notification centre has nobody to tell, so this returns quietly. Unlike a
  // tap, this function leaves the application's state alone.
  if (!center) return;
  if (!(*center)->respond(notificationFromPayload(application, payload), std::string(UNNotificationDefaultActionIdentifier))) {
    log::info(kLogCategory, "no notification-centre delegate took the notification that launched the application");
  }
}

Value listing(UIApplication& application) {
  Value answer = Value::object();
  auto& center = application.environment().userNotificationCenter;
  // Without a centre its keys are absent from the answer altogether, rather than null or empty;
  // the same holds for the APNs keys below.
  if (center) {
    auto settings = center->notificationSettings();
    answer["authorizationStatus"] = std::string(authorizationStatusName(settings.authorizationStatus));
    if (auto prompt = center->showingAuthorizationPrompt()) {
      answer["permissionPrompt"] = Value{{"options", authorizationOptionNames(*prompt)}};
    }
    Value delivered = Value::array();
    for (const auto& notification : center->deliveredNotifications()) {
      delivered.push_back(notificationValue(notification));
    }
    Value pending = Value::array();
    for (const auto& request : center->pendingRequests()) {
      Value entry{{"identifier", request.identifier}, {"content", request.content.toValue()}};
      entry["trigger"] = request.trigger ? request.trigger->toValue() : Value(nullptr);
      // The key is present only when the centre can name a next date for the request.
      if (auto next = center->nextTriggerDate(request.identifier)) entry["nextTriggerDate"] = Calendar::isoText(*next);
      pending.push_back(std::move(entry));
    }
    answer["delivered"] = std::move(delivered);
    answer["pending"] = std::move(pending);
  }
  if (auto& apns = application.environment().apns) {
    Value registration{{"registered", apns->isRegistered()}};
    auto token = apns->registeredToken();
    // An empty token means none is registered and is listed as null, not as an empty text.
    registration["deviceToken"] = token.empty() ? Value(nullptr) : Value(upperHex(token));
    if (auto next = apns->nextAnswer()) {
      // The key is left out when no answer has been set. Any kind other than token or failure
      // reads as "silent".
      registration["nextAnswer"] = next->kind == ApnsAnswer::Kind::Token     ? "token"
                                   : next->kind == ApnsAnswer::Kind::Failure ? "fail"
                                                                             : "silent";
    }
    answer["apns"] = std::move(registration);
    answer["pushes"] = apns->pushLog();
  }
  return answer;
}

}  // namespace zol::device_notifications
