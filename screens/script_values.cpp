#include "screens/script_values.h"

#include <cstdlib>

#include "platform/log.h"

namespace zol {

namespace {
std::optional<UIColor> colorFromHex(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string digits(text.substr(1));
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  auto byte = [&](std::size_t at) { return std::strtoul(digits.substr(at, 2).c_str(), nullptr, 16) / 255.0; };
  return UIColor{byte(0), byte(2), byte(4), digits.size() == 8 ? byte(6) : 1.0};
}
}  // namespace

std::optional<UIColor> colorFromValue(const Value& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) {
    return UIColor::fromARGB(static_cast<std::uint32_t>(value.get<std::int64_t>()));
  }
  if (value.is_string()) return colorFromHex(value.get<std::string>());
  return std::nullopt;
}

std::string stringOr(const Value& value, std::string fallback) {
  return value.is_string() ? value.get<std::string>() : fallback;
}

std::optional<std::string> nonEmptyString(const Value& value) {
  if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
  return value.get<std::string>();
}

bool boolOr(const Value& value, bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; }

double numberOr(const Value& value, double fallback) { return value.is_number() ? value.get<double>() : fallback; }

const Value& member(const Value& object, std::string_view key) {
  static const Value kNull;
  if (!object.is_object()) return kNull;
  auto found = object.find(std::string(key));
  return found == object.end() ? kNull : *found;
}

UIFont buildFont(std::optional<std::string> family, double size, std::optional<std::string> weight) {
  return UIFont{family.value_or(""), size, weight.value_or("regular")};
}

std::optional<int> enumerationIndex(std::string_view component, std::string_view property, const Value& value,
                                    std::initializer_list<std::string_view> names, int fallback) {
  if (value.is_null()) return fallback;
  if (value.is_string()) {
    int index = 0;
    for (std::string_view name : names) {
      if (value.get<std::string>() == name) return index;
      ++index;
    }
  }
  log::error(std::string(component), "Invalid value " + value.dump() + " for \"" + std::string(property) +
                                         "\"; the previous value stays");
  return std::nullopt;
}

}  // namespace zol
