/*
 * Escapes text byte by byte, so a UTF-8 character of several bytes becomes several "%XX" groups.
 */
#include "messaging/percent_escape.h"

#include <cctype>

namespace zol::messaging {

std::string percentEscape(std::string_view text, std::string_view kept) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because std::isalnum is undefined for negative values and the shift below needs 0 to
  // 255.
  for (unsigned char c : text) {
    if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first: '/' is 0x2F, which gives "%2F".
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

}  // namespace zol::messaging
