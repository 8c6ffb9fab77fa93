#pragma once
// How a notification arriving in the foreground is presented, from the JSON
// configuration's "messaging_ios_foreground_presentation_options". Pure; any thread.

#include "platform/notifications/notification_types.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kForegroundPresentationOptionsKey = "messaging_ios_foreground_presentation_options";

// "badge" and "sound" add themselves; "banner" and "list" add themselves, and only
// when neither is listed does "alert" add alert. Not a list (or empty): nothing.
UNNotificationPresentationOptions foregroundPresentationOptions(const Value& listed);

}  // namespace zol::messaging
