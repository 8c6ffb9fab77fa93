#pragma once
// The messaging service's endpoints under the device profile's `network.messaging` base
// address: "/checkin", "/register" and "/iid/register". The environment variable
// FCM_SERVER_ENDPOINT, when set and not empty, is the whole subscription address. With
// no address, requests fail at once as network errors and one log line names the
// missing key. Thread-safe.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::messaging {

inline constexpr std::string_view kMessagingAddressKey = "messaging";
inline constexpr const char* kTopicEndpointVariable = "FCM_SERVER_ENDPOINT";

class ServiceEndpoints {
 public:
  explicit ServiceEndpoints(std::optional<std::string> baseAddress) : base_(std::move(baseAddress)) {}

  Expected<std::string> checkin() const { return under("/checkin"); }
  Expected<std::string> token() const { return under("/register"); }
  Expected<std::string> topics() const;

 private:
  Expected<std::string> under(std::string_view path) const;

  std::optional<std::string> base_;
  mutable std::atomic<bool> reportedMissing_ = false;
};

}  // namespace zol::messaging
