/*
 * Converts an APNs token between raw bytes, prefixed text and a two-field value. toValue and
 * fromValue mirror each other through the two hex helpers, so a token survives the round trip.
 */
#include "messaging/registration/apns_info.h"

namespace zol::messaging {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string lowerHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char would shift to a negative index. Byte 0xAB gives 10
  // and 11, so "ab".
  for (unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

std::optional<std::string> bytesFromHex(const std::string& hex) {
  // An odd length would leave the last digit without a partner. Empty text passes and gives empty
  // bytes, not none.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigit(hex[i]);
    const int low = hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "4f" gives 4 * 16 + 15 = 79.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::string ApnsInfo::text() const { return (sandbox ? "s_" : "p_") + lowerHex(deviceToken); }

Value ApnsInfo::toValue() const { return Value{{"token", lowerHex(deviceToken)}, {"sandbox", sandbox}}; }

std::optional<ApnsInfo> ApnsInfo::fromValue(const Value& value) {
  if (!value.is_object()) return std::nullopt;
  auto token = value.find("token");
  auto sandbox = value.find("sandbox");
  // Both fields must be present with the right type; other fields are ignored.
  if (token == value.end() || !token->is_string() || sandbox == value.end() || !sandbox->is_boolean())
    return std::nullopt;
  auto bytes = bytesFromHex(token->get<std::string>());
  if (!bytes) return std::nullopt;
  return ApnsInfo{std::move(*bytes), sandbox->get<bool>()};
}

}  // namespace zol::messaging
