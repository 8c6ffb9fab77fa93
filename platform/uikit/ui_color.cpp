#include "platform/uikit/ui_color.h"

#include <cmath>
#include <cstdio>

namespace zol {

UIColor UIColor::fromARGB(std::uint32_t argb) {
  auto channel = [argb](int shift) { return static_cast<double>((argb >> shift) & 0xffu) / 255.0; };
  return UIColor{channel(16), channel(8), channel(0), channel(24)};
}

std::string UIColor::hexString() const {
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
