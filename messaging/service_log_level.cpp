/*
 * Filters the service's messages by one process-wide level before passing them to the platform
 * log. The level is atomic, so it can be changed and read from different threads without a lock.
 */
#include "messaging/service_log_level.h"

#include <atomic>

#include "platform/log.h"

namespace zol::messaging {
namespace {

// The service logs warnings and errors until told otherwise.
std::atomic<ServiceLogLevel> currentLevel{ServiceLogLevel::Notice};

LogLevel systemLevel(ServiceLogLevel level) {
  switch (level) {
    case ServiceLogLevel::Error: return LogLevel::Error;
    case ServiceLogLevel::Warning: return LogLevel::Warning;
    case ServiceLogLevel::Notice:
    case ServiceLogLevel::Info: return LogLevel::Info;
    case ServiceLogLevel::Debug: return LogLevel::Debug;
  }
  // Reached only by a value that matches none of the cases above.
  return LogLevel::Error;
}

}  // namespace

// Matching is exact and case-sensitive: "WARN", "error" and empty text all give Error. No text
// yields Notice.
ServiceLogLevel serviceLogLevelFromText(std::string_view text) {
  if (text == "verbose" || text == "debug") return ServiceLogLevel::Debug;
  if (text == "info") return ServiceLogLevel::Info;
  if (text == "warn") return ServiceLogLevel::Warning;
  return ServiceLogLevel::Error;
}

namespace service_log {

void setLevel(ServiceLogLevel level) { currentLevel.store(level); }

ServiceLogLevel level() { return currentLevel.load(); }

void write(ServiceLogLevel level, std::string_view category, std::string_view message) {
  // A message at exactly the current level is still written; only higher numbers are dropped.
  if (static_cast<int>(level) > static_cast<int>(currentLevel.load())) return;
  log::write(systemLevel(level), category, message);
}

}  // namespace service_log
}  // namespace zol::messaging
