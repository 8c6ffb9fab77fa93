/*
 * Turns sixteen UUID bytes into identifier text, taking them from the caller or from a newly drawn
 * UUID string that is parsed back into bytes.
 */
#include "messaging/installations/installation_identifier.h"

#include "platform/foundation/crypto.h"

namespace zol::messaging {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::array<std::uint8_t, 16> randomUuidBytes() {
  std::array<std::uint8_t, 16> bytes{};
  const std::string text = crypto::uuidString();
  std::size_t filled = 0;
  int high = -1;
  for (char c : text) {
    const int value = hexValue(c);
    if (value < 0) continue;
    // A digit waits in `high` until its partner arrives, so the skipped hyphens cannot split a
    // pair.
    if (high < 0) {
      high = value;
      continue;
    }
    if (filled < bytes.size()) bytes[filled++] = static_cast<std::uint8_t>(high << 4 | value);
    high = -1;
  }
  return bytes;
}

}  // namespace

std::string installationIdentifierFrom(const std::array<std::uint8_t, 16>& uuid) {
  std::string value;
  value.reserve(17);
  // A last byte of 0x3a gives 0x7a, whose top six bits are 30, hence a leading "e".
  value.push_back(static_cast<char>(0x70 | (uuid[15] & 0x0f)));
  value.append(reinterpret_cast<const char*>(uuid.data()), uuid.size());
  std::string encoded = crypto::base64Encode(value);
  for (char& c : encoded) {
    if (c == '/') c = '_';
    if (c == '+') c = '-';
  }
  // Seventeen bytes encode to 24 characters, one of them padding. Keeping 22 leaves 132 of 136
  // bits; the four dropped are the low bits of uuid[15], which the leading byte already carries.
  return encoded.substr(0, kInstallationIdLength);
}

std::string generateInstallationIdentifier() { return installationIdentifierFrom(randomUuidBytes()); }

}  // namespace zol::messaging
