/*
 * Decides whether a script call's arguments fit an operation's parameters and words the first
 * mismatch it finds. validateArguments checks the count before the types, so its loop can index
 * the parameters without a bounds test. matches then judges each pair, while expectation and
 * scriptTypeName supply the wanted and the given type for the message. Nothing is kept between
 * calls.
 */
#include "platform/script/argument_validation.h"

namespace zol {

namespace {

const char* expectation(ArgumentType type) {
  switch (type) {
    case ArgumentType::Any: return "a value";
    case ArgumentType::String: return "a string";
    case ArgumentType::Number: return "a number";
    case ArgumentType::Boolean: return "a boolean";
    case ArgumentType::Array: return "an array";
    case ArgumentType::Object: return "an object";
    case ArgumentType::Callback: return "a function";
  }
  return "a value";
}

bool isNullish(const ScriptArgument& argument) {
  return argument.kind == ScriptArgument::Kind::Undefined ||
         (argument.kind == ScriptArgument::Kind::Value && argument.value.is_null());
}

bool matches(const Parameter& parameter, const ScriptArgument& argument) {
  // Tested before the type, so null or undefined passes for a nullable parameter of whatever type,
  // callbacks included.
  if (parameter.nullable && isNullish(argument)) return true;
  if (parameter.type == ArgumentType::Callback) return argument.kind == ScriptArgument::Kind::Function;
  // A function's value is null, so without this test an Any parameter would accept it. Undefined
  // is not stopped here: Any takes it even when not nullable.
  if (argument.kind == ScriptArgument::Kind::Function) return false;
  const Value& value = argument.value;
  switch (parameter.type) {
    case ArgumentType::Any: return true;
    case ArgumentType::String: return value.is_string();
    case ArgumentType::Number: return value.is_number();
    case ArgumentType::Boolean: return value.is_boolean();
    case ArgumentType::Array: return value.is_array();
    case ArgumentType::Object: return value.is_object();
    case ArgumentType::Callback: return false;
  }
  return false;
}

std::string plural(std::size_t count) { return std::to_string(count) + (count == 1 ? " argument" : " arguments"); }

}  // namespace

std::string scriptTypeName(const ScriptArgument& argument) {
  switch (argument.kind) {
    case ScriptArgument::Kind::Function: return "function";
    case ScriptArgument::Kind::Undefined: return "undefined";
    case ScriptArgument::Kind::Value: break;
  }
  const Value& value = argument.value;
  if (value.is_null()) return "null";
  if (value.is_string()) return "string";
  if (value.is_number()) return "number";
  if (value.is_boolean()) return "boolean";
  if (value.is_array()) return "array";
  return "object";
}

std::optional<std::string> validateArguments(std::string_view moduleName, const Operation& operation,
                                             const std::vector<ScriptArgument>& arguments) {
  const auto& parameters = operation.parameters;
  // Built only for a refusal: every call passes through here.
  auto prefix = [&] { return std::string(moduleName) + "." + operation.name + ": "; };
  // Counts back over trailing nullable parameters only. With (a, b?, c?) one argument is required;
  // with (a?, b) both are, because the scan stops at b.
  std::size_t required = parameters.size();
  while (required > 0 && parameters[required - 1].nullable) --required;
  if (arguments.size() < required || arguments.size() > parameters.size()) {
    // With three parameters of which one is required, a call without arguments reads "expected 1
    // to 3 arguments, got 0".
    std::string expected = required == parameters.size()
                               ? plural(parameters.size())
                               : std::to_string(required) + " to " + plural(parameters.size());
    return prefix() + "expected " + expected + ", got " + std::to_string(arguments.size());
  }
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const Parameter& parameter = parameters[index];
    if (matches(parameter, arguments[index])) continue;
    // Positions are reported from 1, and the first mismatch ends the check.
    return prefix() + "argument " + std::to_string(index + 1) + " (" + parameter.name + ") must be " +
           expectation(parameter.type) + ", got " + scriptTypeName(arguments[index]);
  }
  return std::nullopt;
}

}  // namespace zol
