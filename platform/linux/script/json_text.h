#pragma once
// Values as UTF-16 JSON text, the form the engine reads in one call
// (JSValueMakeFromJSONString). Texts decode as toUtf16 does: invalid UTF-8 becomes
// U+FFFD. Pure functions, any thread: no engine call is made here.

#include <string>

#include "platform/value.h"

namespace zol::jsc {

// Appends `value` to `out` and returns true, or returns false (with `out` holding a
// partial text) when JSON cannot carry it: a NaN or an infinity, or nesting deeper
// than kMaxJsonDepth.
bool appendJsonText(std::u16string& out, const Value& value);
// The same for a list, written as one array.
bool appendJsonText(std::u16string& out, const ValueList& values);

// Deeper values are left to the walk, which has no parser's recursion limit to meet.
inline constexpr int kMaxJsonDepth = 128;

}  // namespace zol::jsc
