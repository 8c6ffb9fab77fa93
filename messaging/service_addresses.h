#pragma once
// The messaging peers' base addresses come from the device profile's `network` object
// ({"installations": "http://127.0.0.1:PORT", "messaging": "..."}), not from code.
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/device_profile.h"

namespace zol::messaging {

// The non-empty text under `network`.`key`, without trailing slashes; none otherwise.
std::optional<std::string> serviceAddress(const DeviceProfile& device, std::string_view key);

}  // namespace zol::messaging
