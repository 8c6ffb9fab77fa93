#pragma once
// The service client's log level: messaging lines less severe than it are dropped.
// Process-wide, as the service's logger is; thread-safe.

#include <string_view>

namespace zol::messaging {

enum class ServiceLogLevel { Error, Warning, Notice, Info, Debug };

// "verbose"/"debug" -> Debug, "info" -> Info, "warn" -> Warning, anything else -> Error.
ServiceLogLevel serviceLogLevelFromText(std::string_view text);

namespace service_log {
void setLevel(ServiceLogLevel level);
ServiceLogLevel level();
// Writes to the system log when `level` is at or above the current level's severity.
void write(ServiceLogLevel level, std::string_view category, std::string_view message);
}  // namespace service_log

}  // namespace zol::messaging
