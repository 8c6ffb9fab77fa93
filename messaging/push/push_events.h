#pragma once
// The names of the messaging events; they reach DeviceEventEmitter with the event
// channel's "zol_" prefix in front.

#include <string_view>

namespace zol::messaging::push_events {

inline constexpr std::string_view kMessageReceived = "messaging_message_received";
inline constexpr std::string_view kMessageReceivedBackground = "messaging_message_received_background";
inline constexpr std::string_view kTokenRefresh = "messaging_token_refresh";
inline constexpr std::string_view kNotificationOpened = "messaging_notification_opened";
inline constexpr std::string_view kSettingsForNotificationOpened = "messaging_settings_for_notification_opened";

}  // namespace zol::messaging::push_events
