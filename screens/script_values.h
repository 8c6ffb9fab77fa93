#pragma once
// Conversions of the script application's property values for the header and tab
// components: colours, fonts and plain values with their defaults. Main thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/ui_color.h"
#include "platform/value.h"

namespace zol {

// A colour as the script runtime hands it over: a 32-bit ARGB number, or a
// "#rgb"/"#rrggbb"/"#rrggbbaa" string. None for null or anything else.
std::optional<UIColor> colorFromValue(const Value& value);
std::string stringOr(const Value& value, std::string fallback = "");
// None for a missing, non-string or empty value.
std::optional<std::string> nonEmptyString(const Value& value);
bool boolOr(const Value& value, bool fallback);
double numberOr(const Value& value, double fallback);
// The member `key` of an object, or null.
const Value& member(const Value& object, std::string_view key);

// The script runtime's font builder: family (none for the system font), size and
// weight.
UIFont buildFont(std::optional<std::string> family, double size, std::optional<std::string> weight);

// An enumeration property: the matching entry of `names`, in order, or the index of
// `fallback` when the value is null. Anything else logs an error naming the component
// and property, and answers none so the caller keeps its previous value.
std::optional<int> enumerationIndex(std::string_view component, std::string_view property, const Value& value,
                                    std::initializer_list<std::string_view> names, int fallback);

}  // namespace zol
