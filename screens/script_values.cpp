/*
 * Reads loosely typed script values by checking the type first, so a mismatch gives the caller's
 * fallback, none or a shared null. Only the enumeration lookup logs a mismatch itself.
 */
#include "screens/script_values.h"

#include <cstdlib>

#include "platform/log.h"

namespace zol {

std::optional<UIColor> colorFromValue(const Value& value) { return UIColor::fromScriptValue(value); }

std::string stringOr(const Value& value, std::string fallback) {
  return value.is_string() ? value.get<std::string>() : fallback;
}

std::optional<std::string> nonEmptyString(const Value& value) {
  if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
  return value.get<std::string>();
}

bool boolOr(const Value& value, bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; }

double numberOr(const Value& value, double fallback) { return value.is_number() ? value.get<double>() : fallback; }

// The result refers into `object` or to the static null, so `object` must outlive it. Lookups can
// be chained, because a missing member yields null, and null is not an object and yields null
// again.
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
  // Null means the property is unset, so it takes the fallback without an error.
  if (value.is_null()) return fallback;
  if (value.is_string()) {
    int index = 0;
    for (std::string_view name : names) {
      // The position is the result: with names "a", "b", the value "b" gives 1.
      if (value.get<std::string>() == name) return index;
      ++index;
    }
  }
  log::error(std::string(component), "Invalid value " + value.dump() + " for \"" + std::string(property) +
                                         "\"; the previous value stays");
  return std::nullopt;
}

}  // namespace zol
