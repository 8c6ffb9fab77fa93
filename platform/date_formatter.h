#pragma once
// Dates as texts: reading ISO 8601 and writing the timestamp form the pickers report,
// in a named time zone. Thread-safe.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::dates {

using SystemTime = std::chrono::system_clock::time_point;

// "2024-05-01T10:00:00Z", "2024-05-01T12:00:00.250+02:00"; a time without an offset
// is taken as UTC. Errors: domain "date".
Expected<SystemTime> parseIso8601(std::string_view text);

// The pattern "yyyy-MM-dd'T'HH:mm:ss.SSSZ" (Gregorian calendar, western digits) in the
// IANA zone `timeZone`, e.g. "2024-05-01T12:00:00.000+0200"; an unknown zone is UTC.
std::string formatTimestamp(SystemTime time, std::string_view timeZone);

}  // namespace zol::dates
