#pragma once
// Checks the arguments of one script call against an operation's parameters and
// words the failure the way the script application sees it:
//   "KeyValueStore.readEntries: argument 1 (keys) must be an array, got string"
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/native_module.h"
#include "platform/value.h"

namespace zol {

// One argument as the script passed it. Functions carry no value.
struct ScriptArgument {
  enum class Kind { Value, Function, Undefined };
  Kind kind = Kind::Value;
  Value value;  // for Kind::Value

  static ScriptArgument of(Value value) { return {Kind::Value, std::move(value)}; }
  static ScriptArgument function() { return {Kind::Function, nullptr}; }
  static ScriptArgument undefined() { return {Kind::Undefined, nullptr}; }
};

// "string", "number", "boolean", "array", "object", "function", "null", "undefined".
std::string scriptTypeName(const ScriptArgument& argument);

// The failure message, or nothing when the call may go ahead. Trailing nullable
// parameters may be left out; extra arguments are an error.
std::optional<std::string> validateArguments(std::string_view moduleName, const Operation& operation,
                                             const std::vector<ScriptArgument>& arguments);

}  // namespace zol
