/*
 * Converts APNs token bytes to hexadecimal text and leniently back, so text written by
 * apnsTokenText reads back to the same bytes.
 */
#include "messaging/push/apns_token_text.h"

#include <cctype>

namespace zol::messaging {
namespace {

// Knows lower-case letters only, so 'F' gives -1; apnsTokenBytes lowers its text first.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string apnsTokenText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string apnsTokenBytes(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string bytes;
  std::size_t i = 0;
  while (i + 1 < lower.size()) {
    const int high = hexDigit(lower[i]);
    if (high < 0) {
      ++i;
      continue;
    }
    // A pair whose second character is no digit reads as its first digit alone.
    const int low = hexDigit(lower[i + 1]);
    // For "f-12", 'f' and '-' give 0x0F and both are consumed, then "12" gives 0x12.
    bytes += static_cast<char>(low < 0 ? high : high * 16 + low);
    i += 2;
  }
  return bytes;
}

}  // namespace zol::messaging
