/*
 * Converts colours between the script runtime's integer or text form and channels held as doubles
 * from 0 to 1, and writes fonts out as a Value. Script input goes by its type to the integer or
 * the hex path, and what neither accepts becomes nullopt, not a default colour.
 */
#include "platform/uikit/ui_color.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zol {

UIColor UIColor::fromARGB(std::uint32_t argb) {
  // 0xff336699 gives alpha 255/255 = 1 and red 0x33 = 51/255 = 0.2.
  auto channel = [argb](int shift) { return static_cast<double>((argb >> shift) & 0xffu) / 255.0; };
  return UIColor{channel(16), channel(8), channel(0), channel(24)};
}

namespace {
std::optional<UIColor> colorFromHex(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string digits(text.substr(1));
  // Doubling each digit keeps the full range: "#1af" becomes 11aaff, so f maps to 255, not 15.
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  // strtoul would quietly stop at a bad character, so the digits are checked first.
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  auto byte = [&](std::size_t at) { return std::strtoul(digits.substr(at, 2).c_str(), nullptr, 16) / 255.0; };
  return UIColor{byte(0), byte(2), byte(4), digits.size() == 8 ? byte(6) : 1.0};
}
}  // namespace

std::optional<UIColor> UIColor::fromScriptValue(const Value& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) {
    // The low 32 bits are kept, so -1 becomes 0xffffffff, opaque white.
    return fromARGB(static_cast<std::uint32_t>(value.get<std::int64_t>()));
  }
  if (value.is_string()) return colorFromHex(value.get<std::string>());
  return std::nullopt;
}

std::string UIColor::hexString() const {
  // Clamping first keeps each channel within two hex digits; 0.5 gives 127.5, rounded to 128,
  // "80".
  auto byte = [](double channel) { return static_cast<unsigned>(std::lround(std::fmin(std::fmax(channel, 0.0), 1.0) * 255)); };
  char text[10];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(red), byte(green), byte(blue), byte(alpha));
  return alpha >= 1 ? std::string(text, 7) : std::string(text, 9);
}

Value UIFont::describe() const {
  Value font = Value::object();
  font["family"] = family.empty() ? "System" : family;
  font["size"] = size;
  font["weight"] = weight;
  return font;
}

}  // namespace zol
