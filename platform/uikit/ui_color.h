#pragma once
// UIColor and UIFont of the headless UIKit model: plain values.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/value.h"

namespace zol {

struct UIColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  // A 32-bit ARGB value as the script runtime hands colours over.
  static UIColor fromARGB(std::uint32_t argb);
  // A colour as the script runtime hands it over: a 32-bit ARGB number, or a
  // "#rgb"/"#rrggbb"/"#rrggbbaa" string. None for null or anything else.
  static std::optional<UIColor> fromScriptValue(const Value& value);
  // "#rrggbb" or "#rrggbbaa".
  std::string hexString() const;
  friend bool operator==(const UIColor&, const UIColor&) = default;
};

struct UIFont {
  std::string family;  // empty: the system font
  double size = 17;
  std::string weight;  // "regular", "bold", "600", ...
  static constexpr double kLabelFontSize = 17;
  static UIFont systemFont(double size, std::string weight = "regular") { return UIFont{"", size, std::move(weight)}; }
  static UIFont boldSystemFont(double size) { return systemFont(size, "bold"); }
  Value describe() const;
  friend bool operator==(const UIFont&, const UIFont&) = default;
};

}  // namespace zol
