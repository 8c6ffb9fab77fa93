// Device-control commands for notifications: a push from APNs, the person's taps and
// answers, how APNs answers the next registration, and the listing.

#include "platform/device_control.h"
#include "platform/linux/notifications/device_notifications.h"
#include "platform/notifications/apns_connection.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/uikit/ui_application.h"

namespace zol {
namespace {

// Turns pairs of hexadecimal digits, in either case, into bytes. Empty text and an odd number of
// digits give nullopt, so a successful result holds at least one byte.
std::optional<std::string> bytesFromHexText(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (char c : text.substr(i, 2)) {
      // Shifts the first digit up before the second is added: "1f" goes from 1 to 1 * 16 + 15 =
      // 31. Two digits reach at most 255, which fits one byte.
      value *= 16;
      if (c >= '0' && c <= '9') {
        value += c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value += c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value += c - 'A' + 10;
      } else {
        // One wrong character rejects the whole text; the bytes gathered so far are dropped.
        return std::nullopt;
      }
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// A missing key and an explicit null both mean "no payload". Any other value is returned
// unchecked, so a caller that needs a dictionary has to test for it or pass it to a function that
// does.
std::optional<Value> optionalPayload(const Value& command) {
  auto found = command.find("payload");
  if (found == command.end() || found->is_null()) return std::nullopt;
  return *found;
}

void push(const Value& command, ControlContext& context, ControlReply reply) {
  auto payload = optionalPayload(command);
  // The handlers answer exactly once on every path; returning the call to `reply` sends the error
  // and stops the command there.
  if (!payload || !payload->is_object()) return reply(controlError("push: \"payload\" must be a dictionary"));
  reply(device_notifications::deliverPush(context.application, *payload));
}

void tapNotification(const Value& command, ControlContext& context, ControlReply reply) {
  std::optional<std::string> identifier;
  if (auto found = command.find("identifier"); found != command.end()) {
    // Unlike "payload", a null identifier is refused here rather than treated as missing.
    if (!found->is_string()) return reply(controlError("tapNotification: \"identifier\" must be a text"));
    identifier = found->get<std::string>();
  }
  auto payload = optionalPayload(command);
  // Refused here because device_notifications::tapNotification would quietly prefer the
  // identifier. Giving neither is left to that function, which reports it.
  if (identifier && payload) return reply(controlError("tapNotification: give \"identifier\" or \"payload\", not both"));
  if (payload && !payload->is_object()) return reply(controlError("tapNotification: \"payload\" must be a dictionary"));
  // A command without "action" stands for a plain tap on the notification itself, so the default
  // action applies; a given one replaces it.
  std::string action(UNNotificationDefaultActionIdentifier);
  if (auto found = command.find("action"); found != command.end()) {
    if (!found->is_string() || found->get<std::string>().empty()) {
      return reply(controlError("tapNotification: \"action\" must be a non-empty text"));
    }
    action = found->get<std::string>();
  }
  reply(device_notifications::tapNotification(context.application, identifier, payload, std::move(action)));
}

void openNotificationSettings(const Value& command, ControlContext& context, ControlReply reply) {
  // The payload goes on without a type check, because the called function refuses anything but a
  // dictionary.
  reply(device_notifications::openNotificationSettings(context.application, optionalPayload(command)));
}

void notificationPermission(const Value& command, ControlContext& context, ControlReply reply) {
  auto& center = context.environment.userNotificationCenter;
  if (!center) return reply(controlError("notificationPermission: this device has no notification centre"));
  auto allow = command.find("allow");
  // Only a real boolean is accepted, so a missing key, 0 or "false" cannot be mistaken for a
  // refusal by the person.
  if (allow == command.end() || !allow->is_boolean()) {
    return reply(controlError("notificationPermission: \"allow\" must be true or false"));
  }
  auto status = center->answerAuthorizationRequest(allow->get<bool>());
  // The centre may reject the answer; its message is passed on with the command's name in front,
  // in the style of the other errors.
  if (!status) return reply(controlError("notificationPermission: " + status.error().message));
  reply(Value{{"authorizationStatus", std::string(authorizationStatusName(*status))}});
}

void apns(const Value& command, ControlContext& context, ControlReply reply) {
  auto& connection = context.environment.apns;
  if (!connection) return reply(controlError("apns: this device has no APNs connection"));
  const bool hasToken = command.contains("token"), hasFailure = command.contains("fail"),
             hasSilence = command.contains("silent");
  // The booleans add up as 0 or 1, so the sum counts the keys that are present, whatever their
  // values. A token together with "silent": false makes 2 and is refused, as is an empty command
  // with 0.
  if (hasToken + hasFailure + hasSilence != 1) {
    return reply(controlError("apns: give one of \"token\" (hex text), \"fail\" (a message) or \"silent\": true"));
  }
  if (hasToken) {
    const auto& token = command["token"];
    // A token that is not text becomes nullopt and so gets the same error as bad digits. The
    // lookup by key is reached only after contains() has found it.
    auto bytes = token.is_string() ? bytesFromHexText(token.get<std::string>()) : std::nullopt;
    if (!bytes) return reply(controlError("apns: \"token\" must be hexadecimal digits, two per byte"));
    // This only stores what the next registration will be told; the reply confirms the setting,
    // not a registration.
    connection->setNextAnswer(ApnsAnswer::withToken(std::move(*bytes)));
    return reply(Value{{"nextAnswer", "token"}});
  }
  if (hasFailure) {
    const auto& message = command["fail"];
    if (!message.is_string() || message.get<std::string>().empty()) {
      return reply(controlError("apns: \"fail\" must be a non-empty message"));
    }
    connection->setNextAnswer(ApnsAnswer::withFailure(message.get<std::string>()));
    return reply(Value{{"nextAnswer", "fail"}});
  }
  // "silent": false is an error, since it would name none of the three answers.
  if (!command["silent"].is_boolean() || !command["silent"].get<bool>()) {
    return reply(controlError("apns: \"silent\" must be true"));
  }
  connection->setNextAnswer(ApnsAnswer::silence());
  reply(Value{{"nextAnswer", "silent"}});
}

void notifications(const Value& /*command*/, ControlContext& context, ControlReply reply) {
  // Takes no arguments, and a device without a centre or an APNs connection still gets a reply,
  // just with fewer keys.
  reply(device_notifications::listing(context.application));
}

}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(notificationPush, "push",
                             "{\"payload\": {APNs payload}} delivers a remote notification in the current "
                             "application state",
                             push);
// A fitting identifier is one that the "notifications" command lists under "delivered"; a payload
// needs no earlier push.
ZOL_REGISTER_CONTROL_COMMAND(notificationTap, "tapNotification",
                             "{\"identifier\": \"...\"} or {\"payload\": {...}} (and \"action\") opens a "
                             "notification as the person's tap would",
                             tapNotification);
ZOL_REGISTER_CONTROL_COMMAND(notificationSettings, "openNotificationSettings",
                             "{\"payload\": {...}} (optional) opens the application's notification settings",
                             openNotificationSettings);
ZOL_REGISTER_CONTROL_COMMAND(notificationPermission, "notificationPermission",
                             "{\"allow\": bool} answers the notification permission prompt that is showing",
                             notificationPermission);
ZOL_REGISTER_CONTROL_COMMAND(notificationApns, "apns",
                             "{\"token\": \"HEX\"}, {\"fail\": \"message\"} or {\"silent\": true} decides how the "
                             "next APNs registration answers",
                             apns);
ZOL_REGISTER_CONTROL_COMMAND(notificationListing, "notifications",
                             "permission, delivered and scheduled notifications with their triggers, the APNs "
                             "registration and this run's pushes",
                             notifications);

}  // namespace zol
