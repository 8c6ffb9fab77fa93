#pragma once
// The device's APNs token as the registration sends it: the token bytes and whether
// they belong to the APNs sandbox. Plain value; any thread.

#include <optional>
#include <string>

#include "platform/value.h"

namespace zol::messaging {

// The type an APNs token is given with.
enum class ApnsTokenType { Unknown = 0, Sandbox = 1, Production = 2 };

struct ApnsInfo {
  std::string deviceToken;  // bytes
  bool sandbox = false;

  // "p_" (production) or "s_" (sandbox), then the bytes as lower-case hex.
  std::string text() const;

  // {"token": hex, "sandbox": boolean}
  Value toValue() const;
  static std::optional<ApnsInfo> fromValue(const Value& value);

  friend bool operator==(const ApnsInfo&, const ApnsInfo&) = default;
};

std::string lowerHex(const std::string& bytes);
// None when `hex` is not pairs of hex digits.
std::optional<std::string> bytesFromHex(const std::string& hex);

}  // namespace zol::messaging
