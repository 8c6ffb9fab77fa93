// The argument rules of script calls, as a table of calls and the message each gets.

#include <gtest/gtest.h>

#include "platform/script/argument_validation.h"

namespace zol {
namespace {

// Runs validateArguments() over a table of script calls and compares the message it returns, where
// std::nullopt stands for an accepted call. Two helper functions supply the signatures: one with
// two required arguments, and one whose last argument may be left out. A separate test with its
// own operation covers the type that accepts any value.
Operation readEntries() {
  return {"readEntries", {{"keys", ArgumentType::Array}, {"callback", ArgumentType::Callback}}, ResultKind::None, nullptr};
}
// The trailing true marks options as optional, so both two and three arguments are a valid count
// for this operation.
Operation configure() {
  return {"configure",
          {{"name", ArgumentType::String}, {"flag", ArgumentType::Boolean}, {"options", ArgumentType::Object, true}},
          ResultKind::Pending,
          nullptr};
}

// The name becomes the suffix of the test's name, so it must be unique in the table and made of
// letters, digits or underscores, as GoogleTest requires.
struct ValidationCase {
  const char* name;
  Operation operation;
  std::vector<ScriptArgument> arguments;
  std::optional<std::string> message;
};

class ArgumentValidationTest : public ::testing::TestWithParam<ValidationCase> {};

// The first argument, "KeyValueStore", is the prefix expected in the messages, followed by the
// operation's name. A case expecting std::nullopt fails as soon as any message comes back.
TEST_P(ArgumentValidationTest, ChecksTheMessageOfEachCall) {
  const auto& testCase = GetParam();
  EXPECT_EQ(validateArguments("KeyValueStore", testCase.operation, testCase.arguments), testCase.message);
}

using A = ScriptArgument;

// Positions in the messages count from 1. For the required array, null and undefined are both
// refused and named separately; for the optional object both count as left out. An optional
// argument that is given is still checked, so the string "o" is refused. The expected count is a
// single number for readEntries but "2 to 3" for configure.
INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentValidationTest,
    ::testing::Values(
        ValidationCase{"valid", readEntries(), {A::of(Value::array()), A::function()}, std::nullopt},
        ValidationCase{"stringForArray", readEntries(), {A::of("k"), A::function()},
                       "KeyValueStore.readEntries: argument 1 (keys) must be an array, got string"},
        ValidationCase{"objectIsNotArray", readEntries(), {A::of(Value::object()), A::function()},
                       "KeyValueStore.readEntries: argument 1 (keys) must be an array, got object"},
        ValidationCase{"callbackNotFunction", readEntries(), {A::of(Value::array()), A::of(1)},
                       "KeyValueStore.readEntries: argument 2 (callback) must be a function, got number"},
        ValidationCase{"functionForArray", readEntries(), {A::function(), A::function()},
                       "KeyValueStore.readEntries: argument 1 (keys) must be an array, got function"},
        ValidationCase{"tooFew", readEntries(), {A::of(Value::array())},
                       "KeyValueStore.readEntries: expected 2 arguments, got 1"},
        ValidationCase{"tooMany", readEntries(), {A::of(Value::array()), A::function(), A::of(1)},
                       "KeyValueStore.readEntries: expected 2 arguments, got 3"},
        ValidationCase{"nullNotAllowed", readEntries(), {A::of(nullptr), A::function()},
                       "KeyValueStore.readEntries: argument 1 (keys) must be an array, got null"},
        ValidationCase{"undefinedNotAllowed", readEntries(), {A::undefined(), A::function()},
                       "KeyValueStore.readEntries: argument 1 (keys) must be an array, got undefined"},
        ValidationCase{"optionalLeftOut", configure(), {A::of("x"), A::of(true)}, std::nullopt},
        ValidationCase{"optionalNull", configure(), {A::of("x"), A::of(false), A::of(nullptr)}, std::nullopt},
        ValidationCase{"optionalUndefined", configure(), {A::of("x"), A::of(false), A::undefined()}, std::nullopt},
        ValidationCase{"optionalWrongType", configure(), {A::of("x"), A::of(false), A::of("o")},
                       "KeyValueStore.configure: argument 3 (options) must be an object, got string"},
        ValidationCase{"booleanIsNotNumber", configure(), {A::of("x"), A::of(1)},
                       "KeyValueStore.configure: argument 2 (flag) must be a boolean, got number"},
        ValidationCase{"rangeWhenOptional", configure(), {A::of("x")},
                       "KeyValueStore.configure: expected 2 to 3 arguments, got 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Null passes here although a required array refuses it, so Any accepts null as a value. A
// function is refused because it isn't a value that can be passed on as data.
TEST(ArgumentValidationAnyTest, ChecksThatAnyAcceptsEveryValueButNotAFunction) {
  Operation echo{"echo", {{"value", ArgumentType::Any}}, ResultKind::Pending, nullptr};
  // The dumped value is added to a failure, since the loop would otherwise not show which of the
  // five was refused.
  for (const Value& value : {Value(1), Value("t"), Value::array(), Value::object(), Value(nullptr)})
    EXPECT_EQ(validateArguments("Echo", echo, {A::of(value)}), std::nullopt) << value.dump();
  EXPECT_EQ(validateArguments("Echo", echo, {A::function()}), "Echo.echo: argument 1 (value) must be a value, got function");
}

}  // namespace
}  // namespace zol
