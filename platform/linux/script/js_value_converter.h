#pragma once
// JS values <-> zol::Value by direct object walks (no JSON text in between).
// Texts, numbers (integral numbers stay integers), booleans, arrays, null and
// objects with their key order cross; undefined becomes null; functions are not
// values: they are dropped from objects and become null in arrays.
// JS thread only (the caller holds the context).

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <string>

#include "platform/value.h"

namespace zol::jsc {

// Empty with `error` set when the value nests too deeply (a cycle, most likely).
std::optional<Value> toValue(JSContextRef context, JSValueRef value, std::string* error = nullptr);
// The same for a value whose type the caller has read already.
std::optional<Value> toValue(JSContextRef context, JSValueRef value, JSType type, std::string* error);
JSValueRef toJs(JSContextRef context, const Value& value);

// "string", "number", "boolean", "array", "object", "function", "null", "undefined".
std::string jsTypeName(JSContextRef context, JSValueRef value);
bool isFunction(JSContextRef context, JSValueRef value);
// A script number as an int: fractions truncated, NaN and out-of-range numbers give 0.
int clampToInt(double number);

}  // namespace zol::jsc
