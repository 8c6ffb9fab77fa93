/*
 * Forms service addresses by appending a fixed path to the configured base address, and turns a
 * missing base into an error.
 */
#include "messaging/registration/service_endpoints.h"

#include <cstdlib>

#include "platform/https.h"
#include "platform/log.h"

namespace zol::messaging {

// The variable is read on each call and wins over the base address, so topics work without one.
Expected<std::string> ServiceEndpoints::topics() const {
  if (const char* endpoint = std::getenv(kTopicEndpointVariable); endpoint && *endpoint) return std::string(endpoint);
  return under("/iid/register");
}

Expected<std::string> ServiceEndpoints::under(std::string_view path) const {
  if (base_ && !base_->empty()) return *base_ + std::string(path);
  // The atomic exchange lets one caller per object log, even when several fail at once.
  if (!reportedMissing_.exchange(true))
    log::error("Messaging", "No messaging service address: the device profile's network key \"" +
                                std::string(kMessagingAddressKey) + "\" is not set");
  return unexpected(Error::make(std::string(kHttpsErrorDomain), static_cast<long>(HttpsErrorCode::CannotConnect),
                                "no messaging service address is configured"));
}

}  // namespace zol::messaging
