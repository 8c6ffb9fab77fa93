// NativeModules: lookup, constants, promises, callbacks, argument checks, events.

#include <cmath>
#include <limits>
#include <map>

#include "platform/script/class_registry.h"
#include "tests/script/script_runtime_fixture.h"

namespace zol::testing_support {
namespace {

// Starts a runtime on a tiny bundle and drives native modules from script snippets, comparing what
// crosses the boundary. Calls go to the fixture's Echo and MainEcho and to three modules
// registered here, which fail, count or return chosen values. Since eval drains only after the
// source has run, a snippet stores late answers in a global and a second eval reads them; settle
// does the same for one promise and gives an "ok" or "error" object. Tests that act from the
// native side must drain before they look.
class NativeModulesTest : public ScriptRuntimeTest {
 protected:
  NativeModulesTest() { start("AppRegistry.registerComponent('ZOLMobile', () => {});"); }
};

// Completes its callbacks as (errors, result) and says so for failures of the call itself.
class ShapedCallbackModule : public NativeModule {
 public:
  std::string moduleName() const override { return "ShapedCallbackModule"; }
  const OperationTable& operations() const override { return operations_; }
  // Builds the callback's argument list from a failure record: a one-element error array, then
  // null for the result. A record {"message": "m"} reaches the script as ([{"message": "m"}],
  // null), whereas Echo's callbacks get the bare record as their only argument.
  ValueList callbackFailure(const Operation&, Value record) const override {
    return {Value::array({std::move(record)}), nullptr};
  }

 private:
  // An empty key list returns without taking the callback, so the runtime has to answer for the
  // module; that answer goes through callbackFailure too. With keys, the callback gets null in the
  // error slot and the keys as the result.
  OperationTable operations_{
      {"lookup", {{"keys", ArgumentType::Array}, {"callback", ArgumentType::Callback}}, ResultKind::None,
       [](Invocation& call) {
         if (call.argument(0).empty()) return;  // a module bug: the callback is dropped
         call.takeCallback()({nullptr, call.argument(0)});
       }}};
};
ZOL_REGISTER_MODULE_CLASS(ShapedCallbackModule);

// Answers with as many arguments as it is asked for: 0, 1, 2, ...
class CountingCallbackModule : public NativeModule {
 public:
  std::string moduleName() const override { return "CountingCallbackModule"; }
  const OperationTable& operations() const override { return operations_; }

 private:
  // Each number becomes an argument of its own, not an element of one array: count(2) calls back
  // with (0, 1), and count(0) calls back with no arguments.
  OperationTable operations_{{"count", {{"count", ArgumentType::Number}, {"callback", ArgumentType::Callback}},
                              ResultKind::None, [](Invocation& call) {
                                ValueList numbers;
                                for (std::int64_t n = 0; n < call.argument(0).get<std::int64_t>(); ++n) numbers.push_back(n);
                                call.takeCallback()(std::move(numbers));
                              }}};
};
ZOL_REGISTER_MODULE_CLASS(CountingCallbackModule);

// Answers with the native value named by its argument, through a promise or a callback.
class NativeValuesModule : public NativeModule {
 public:
  // Built once, on first use, and returned by reference. Its keys must match the names in the
  // NativeValueCase list, because the operations look them up with at(), which throws for an
  // unknown name.
  static const std::map<std::string, Value>& values() {
    static const std::map<std::string, Value> table = [] {
      Value deep = Value::array();
      // Starts from an empty array and wraps it 200 times. A script that steps into v[0] while the
      // array is non-empty therefore counts exactly 200 levels and stops at the empty one.
      for (int level = 0; level < 200; ++level) deep = Value::array({std::move(deep)});
      // The invalidUtf8 literal is split before "b" because b is a hex digit and would otherwise
      // be read as part of the \xff escape. Its last two bytes begin a three-byte sequence that
      // never ends.
      return std::map<std::string, Value>{
          {"nan", std::nan("")},
          {"infinity", HUGE_VAL},
          {"negativeZero", -0.0},
          {"largestUnsigned", std::numeric_limits<std::uint64_t>::max()},
          {"smallestInteger", std::numeric_limits<std::int64_t>::min()},
          {"fraction", 0.1},
          {"tiniest", 5e-324},
          {"escapes", "q\"b\\s/\n\r\t\x01\x1f\x7f"},
          {"invalidUtf8", "a\xff" "b\xe2\x9c"},
          {"astral", "\xf0\x9f\x98\x80"},
          {"protoKey", Value{{"__proto__", {{"x", 1}}}}},
          {"keyOrder", Value::parse(R"({"b": 1, "2": 2, "a": 3})")},
          {"nanInList", Value::array({1, std::nan("")})},
          {"deep", deep},
      };
    }();
    return table;
  }
  std::string moduleName() const override { return "NativeValuesModule"; }
  const OperationTable& operations() const override { return operations_; }

 private:
  // Both operations read the same table, so any difference between the two deliveries comes from
  // the promise or callback path and not from the value.
  OperationTable operations_{
      {"give", {{"name", ArgumentType::String}}, ResultKind::Pending,
       [](Invocation& call) { call.takePending().resolve(values().at(call.argument(0).get<std::string>())); }},
      {"giveToCallback", {{"name", ArgumentType::String}, {"callback", ArgumentType::Callback}}, ResultKind::None,
       [](Invocation& call) { call.takeCallback()({nullptr, values().at(call.argument(0).get<std::string>())}); }}};
};
ZOL_REGISTER_MODULE_CLASS(NativeValuesModule);

// The name serves twice, as the key into NativeValuesModule::values() and as the test's name
// suffix, so it must be unique and alphanumeric.
struct NativeValueCase {
  const char* name;
  const char* check;  // true for the value `v` as the script sees it
};

class NativeValueTest : public NativeModulesTest, public ::testing::WithParamInterface<NativeValueCase> {};

TEST_P(NativeValueTest, ChecksHowOneNativeValueArrivesThroughAPromiseAndACallback) {
  const std::string name = GetParam().name;
  // The check is pasted in as an arrow function's body, so it may be a bare expression or, as in
  // the "deep" case, a braced block with its own return.
  const std::string check = std::string("((v) => ") + GetParam().check + ")";
  EXPECT_EQ(eval("globalThis.seen = 'unset'; NativeModules.NativeValuesModule.give('" + name + "').then((v) => { seen = " +
                 check + "(v); }); 0"),
            0);
  EXPECT_EQ(eval("seen"), true);
  // Resetting the global matters here: without it, the true left by the promise half would let the
  // test pass even if the callback never ran.
  EXPECT_EQ(eval("globalThis.seen = 'unset'; NativeModules.NativeValuesModule.giveToCallback('" + name +
                 "', (error, v) => { seen = error === null && " + check + "(v); }); 0"),
            0);
  EXPECT_EQ(eval("seen"), true);
}

// The script literal 18446744073709551615 rounds to 2^64, as does the native unsigned maximum once
// it is a double, so the two compare equal. The cut-off sequence in invalidUtf8 yields one U+FFFD
// for each of its two bytes. In keyOrder "2" comes first because script objects list integer-like
// keys before the others.
INSTANTIATE_TEST_SUITE_P(
    Values, NativeValueTest,
    ::testing::Values(
        NativeValueCase{"nan", "Number.isNaN(v)"}, NativeValueCase{"infinity", "v === Infinity"},
        NativeValueCase{"negativeZero", "Object.is(v, -0)"},
        NativeValueCase{"largestUnsigned", "v === 18446744073709551615"},
        NativeValueCase{"smallestInteger", "v === -9223372036854775808"}, NativeValueCase{"fraction", "v === 0.1"},
        NativeValueCase{"tiniest", "v === 5e-324"},
        NativeValueCase{"escapes", "v === 'q\"b\\\\s/\\n\\r\\t\\x01\\x1f\\x7f'"},
        NativeValueCase{"invalidUtf8", "v === 'a\\ufffdb\\ufffd\\ufffd'"},
        NativeValueCase{"astral", "v === '\\u{1F600}' && v.length === 2"},
        NativeValueCase{"protoKey",
                        "Object.getPrototypeOf(v) === Object.prototype && Object.keys(v).join() === '__proto__' && "
                        "v.__proto__.x === 1 && v.x === undefined"},
        NativeValueCase{"keyOrder", "Object.keys(v).join() === '2,b,a'"},
        NativeValueCase{"nanInList", "v.length === 2 && v[0] === 1 && Number.isNaN(v[1])"},
        NativeValueCase{"deep", "{ let depth = 0; while (Array.isArray(v) && v.length) { v = v[0]; ++depth; } return depth === 200; }"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first callback queues a promise continuation and then throws. The continuation must still
// run, and before the second callback is delivered; losing it or running it late would change the
// recorded order.
TEST_F(NativeModulesTest, ChecksThatACallbackThatThrowsKeepsItsContinuationsAndTheNextDeliveryInOrder) {
  eval("globalThis.order = [];"
       "NativeModules.ShapedCallbackModule.lookup([1], () => {"
       "  Promise.resolve().then(() => order.push('first continued'));"
       "  order.push('first');"
       "  throw new Error('callback broke');"
       "});"
       "NativeModules.ShapedCallbackModule.lookup([2], () => order.push('second')); 0");
  EXPECT_EQ(eval("order"), Value::array({"first", "first continued", "second"}));
}

TEST_F(NativeModulesTest, ChecksThatValuesCrossBothWaysWithTypesAndKeyOrder) {
  // The big member is 2^53 - 1, the largest integer up to which a script number holds every
  // integer exactly. No key looks like an integer, so script objects keep the order given here.
  Value sent = Value::parse(R"({"z": 1, "a": [1, 2.5, "x", true, null], "m": {"nested": {"k": -3}}, "big": 9007199254740991})");
  EXPECT_EQ(settle("NativeModules.Echo.echo(" + sent.dump() + ")"), (Value{{"ok", sent}}));
  Value echoed = settle("NativeModules.Echo.echo(" + sent.dump() + ")")["ok"];
  // Script has a single number type, so the kind has to be worked out on the way back: 1 must
  // return as an integer and 2.5 as a float.
  EXPECT_TRUE(echoed["z"].is_number_integer());
  EXPECT_TRUE(echoed["a"][1].is_number_float());
  std::vector<std::string> keys;
  for (const auto& [key, value] : echoed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "big"}));
}

// The expression is pasted in as the sole argument of Echo.echo. The expected value is what
// remains after the trip into native code and back.
struct ConversionCase {
  const char* name;
  const char* expression;
  Value expected;
};

class ConversionTest : public NativeModulesTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, ChecksHowOneScriptValueArrives) {
  EXPECT_EQ(settle(std::string("NativeModules.Echo.echo(") + GetParam().expression + ")"), (Value{{"ok", GetParam().expected}}));
}

// Functions vanish from objects but become null in arrays, which keeps later elements at their
// index. NaN turns into null on the way in, although a native NaN reaches script intact. The
// embeddedNul string is given its length of 3, since a plain literal would end at the NUL, and the
// loneSurrogate literal is split so that "b" is not read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Values, ConversionTest,
    ::testing::Values(ConversionCase{"undefinedIsNull", "undefined", nullptr},
                      ConversionCase{"functionsDropFromObjects", "{a: 1, f() {}}", Value{{"a", 1}}},
                      ConversionCase{"functionsAreNullInArrays", "[1, () => 2]", Value::array({1, nullptr})},
                      ConversionCase{"undefinedMemberIsNull", "{a: undefined}", Value{{"a", nullptr}}},
                      ConversionCase{"nanIsNull", "NaN", nullptr},
                      ConversionCase{"negativeInteger", "-42", -42},
                      ConversionCase{"fraction", "0.1", 0.1},
                      ConversionCase{"unicode", "'h\\u00e9llo \\ud83d\\ude00'", "h\xc3\xa9llo \xf0\x9f\x98\x80"},
                      ConversionCase{"loneSurrogate", "'a\\ud800b'", "a\xef\xbf\xbd" "b"},
                      ConversionCase{"integerKeysFirst", "{b: 1, 2: 'two', a: 3}", Value::parse(R"({"2": "two", "b": 1, "a": 3})")},
                      ConversionCase{"embeddedNul", "'a\\u0000b'", std::string("a\0b", 3)},
                      ConversionCase{"longAscii", "'x'.repeat(300)", std::string(300, 'x')},
                      ConversionCase{"longArray", "Array.from({length: 20}, (_, i) => [i, 'v' + i])", [] {
                        Value list = Value::array();
                        for (int i = 0; i < 20; ++i) list.push_back(Value::array({i, "v" + std::to_string(i)}));
                        return list;
                      }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeModulesTest, ChecksThatACyclicArgumentIsRejectedNotFatal) {
  // The immediately called function packs the setup statements into the single expression that
  // settle accepts.
  Value result = settle("(() => { const o = {}; o.self = o; return NativeModules.Echo.echo(o); })()");
  EXPECT_EQ(result["error"]["code"], "E_INVALID_ARGUMENT");
  // Only the start of the message is pinned, with its one-based argument number and the parameter
  // name; the wording of the reason is left open.
  EXPECT_NE(result["error"]["message"].get<std::string>().find("Echo.echo: argument 1 (value)"), std::string::npos);
}

TEST_F(NativeModulesTest, ChecksTheRejectionShape) {
  EXPECT_EQ(settle("NativeModules.Echo.fail('E_BROKEN')"),
            (Value{{"error", {{"name", "Error"}, {"message", "failed on purpose"}, {"code", "E_BROKEN"}, {"userInfo", {{"detail", 1}}}}}}));
  EXPECT_EQ(settle("NativeModules.Echo.failPlain()")["error"]["userInfo"], nullptr);
  EXPECT_EQ(eval("(async () => { try { await NativeModules.Echo.failPlain(); } catch (e) { return e instanceof Error; } })(); 0"), 0);
}

// The call is appended to "NativeModules.Echo.", and the message is compared in full, so a change
// in wording, even singular or plural, breaks a case.
struct InvalidCallCase {
  const char* name;
  const char* call;
  const char* message;
};

class InvalidPendingCallTest : public NativeModulesTest, public ::testing::WithParamInterface<InvalidCallCase> {};

TEST_P(InvalidPendingCallTest, ChecksThatABadCallRejectsNamingModuleOperationAndArgument) {
  Value result = settle(std::string("NativeModules.Echo.") + GetParam().call);
  EXPECT_EQ(result["error"]["code"], "E_INVALID_ARGUMENT");
  EXPECT_EQ(result["error"]["message"], GetParam().message);
}

// Covers a wrong type, too few and too many arguments, and an optional argument that is present
// but of the wrong type. Being optional excuses an argument from being given, not from its type
// check.
INSTANTIATE_TEST_SUITE_P(
    Calls, InvalidPendingCallTest,
    ::testing::Values(InvalidCallCase{"wrongType", "fail(7)", "Echo.fail: argument 1 (code) must be a string, got number"},
                      InvalidCallCase{"missing", "fail()", "Echo.fail: expected 1 argument, got 0"},
                      InvalidCallCase{"extra", "failPlain(1)", "Echo.failPlain: expected 0 arguments, got 1"},
                      InvalidCallCase{"optionalWrong", "configure('n', 'x')",
                                      "Echo.configure: argument 2 (options) must be an object, got string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeModulesTest, ChecksThatAnOptionalArgumentMayBeLeftOut) {
  // A left-out options argument makes the call resolve with null, while a given one comes back as
  // the object itself.
  EXPECT_EQ(settle("NativeModules.Echo.configure('n')"), (Value{{"ok", nullptr}}));
  EXPECT_EQ(settle("NativeModules.Echo.configure('n', {x: 1})"), (Value{{"ok", {{"x", 1}}}}));
}

TEST_F(NativeModulesTest, ChecksThatACompletionCallbackIsCalledExactlyOnce) {
  eval("globalThis.calls = []; NativeModules.Echo.readEntries(['a', 'b'], (...args) => calls.push(args)); 0");
  // The outer array lists the calls and the inner one holds the arguments of a call, so this means
  // a single call with (null, ["a", "b"]). The repeated completion shows up only as the logged
  // error.
  EXPECT_EQ(eval("calls"), Value::parse(R"([[null, ["a", "b"]]])"));
  EXPECT_EQ(logs.count(LogLevel::Error, "called more than once"), 1u);
}

TEST_F(NativeModulesTest, ChecksThatABadCallbackCallGetsOneErrorRecord) {
  // The bad argument comes with a usable callback, so the error is delivered there instead of
  // being thrown; compare the call below that has no function to answer.
  eval("globalThis.calls = []; NativeModules.Echo.readEntries('a', (...args) => calls.push(args)); 0");
  EXPECT_EQ(eval("calls"),
            Value::parse(R"([[{"message": "Echo.readEntries: argument 1 (keys) must be an array, got string"}]])"));
}

TEST_F(NativeModulesTest, ChecksThatAFailedCallTakesTheShapeTheModuleGivesItsCallbacks) {
  // Starts each call with a fresh list, so every expectation covers one call only. The list is
  // read in a separate eval, after the first has drained.
  auto callsOf = [this](const std::string& call) {
    eval("globalThis.calls = []; NativeModules.ShapedCallbackModule." + call + "; 0");
    return eval("calls");
  };
  // Refused by the runtime, dropped by the module, completed by it.
  EXPECT_EQ(callsOf("lookup('a', (...args) => calls.push(args))"), Value::parse(R"([
    [[{"message": "ShapedCallbackModule.lookup: argument 1 (keys) must be an array, got string"}], null]])"));
  EXPECT_EQ(callsOf("lookup([], (...args) => calls.push(args))"), Value::parse(R"([
    [[{"message": "ShapedCallbackModule.lookup: the operation ended without completing"}], null]])"));
  EXPECT_EQ(callsOf("lookup(['k'], (...args) => calls.push(args))"), Value::parse(R"([[null, ["k"]]])"));
}

TEST_F(NativeModulesTest, ChecksThatABadCallAnswersOnlyItsLastFunctionPastManyArguments) {
  // Functions sit at index 0 and at index 32, the last of 33 arguments. Only the last one may be
  // treated as the callback, so 'first' must not appear.
  eval("globalThis.calls = []; const args = Array.from({length: 33}, (_, i) => i);"
       "args[0] = () => calls.push('first'); args[32] = (record) => calls.push(record.message);"
       "NativeModules.Echo.readEntries(...args); 0");
  EXPECT_EQ(eval("calls"), Value::array({"Echo.readEntries: expected 2 arguments, got 33"}));
}

TEST_F(NativeModulesTest, ChecksThatAnswersGivenOutOfOrderReachTheirOwnCalls) {
  eval(R"(
    globalThis.answers = {};
    const note = (name) => (value) => { answers[name] = value; };
    NativeModules.Echo.hold().then(note('first'));
    NativeModules.CountingCallbackModule.count(2, (...numbers) => note('counted')(numbers));
    NativeModules.Echo.hold().then(note('second'));
    NativeModules.Echo.echo('echoed').then(note('echo'));
    NativeModules.Echo.hold().then(note('third'));
    NativeModules.CountingCallbackModule.count(10, (...numbers) => note('many')(numbers.length));
    0)");
  // Stops the test here if a hold is missing, because the lines below index into the list. Held
  // results stand in call order, so held[0] belongs to 'first'.
  ASSERT_EQ(echo->held.size(), 3u);
  // Settles the third, first and second in turn, so an answer matched by arrival order instead of
  // by call would land under the wrong name.
  echo->held[2].resolve("c");
  echo->held[0].resolve("a");
  echo->held[1].resolve("b");
  drain();
  EXPECT_EQ(eval("['first', 'second', 'third', 'echo', 'counted', 'many'].map((name) => answers[name])"),
            Value::parse(R"(["a", "b", "c", "echoed", [0, 1], 10])"));
}

TEST_F(NativeModulesTest, ChecksThatCallsKeepWorkingWhenTheBundleReplacesPromiseAndReflect) {
  // Promise is swapped only around the echo call and restored before the instanceof check, which
  // shows that the call still made an engine promise. Reflect.apply stays replaced, so the settle
  // below also runs with it broken.
  EXPECT_EQ(eval(R"(
    const EnginePromise = Promise;
    globalThis.Promise = function NotAPromise() { throw new Error('replaced'); };
    Reflect.apply = () => { throw new Error('replaced'); };
    const pending = NativeModules.Echo.echo('still');
    globalThis.Promise = EnginePromise;
    pending instanceof EnginePromise)"),
            true);
  EXPECT_EQ(settle("NativeModules.Echo.echo('after')"), (Value{{"ok", "after"}}));
}

TEST_F(NativeModulesTest, ChecksThatABadCallWithoutCallbackThrowsATypeError) {
  // Neither argument is a function, so there is no callback to carry the error and the call throws
  // at once, where the script's own try can catch it.
  EXPECT_EQ(eval("(() => { try { NativeModules.Echo.readEntries('a', 'b'); return 'no throw'; } "
                 "catch (e) { return [e.name, e.message]; } })()"),
            Value::parse(R"(["TypeError", "Echo.readEntries: argument 1 (keys) must be an array, got string"])"));
}

TEST_F(NativeModulesTest, ChecksThatADroppedPendingResultRejectsUnsettled) {
  EXPECT_EQ(settle("NativeModules.Echo.drop()")["error"]["code"], "E_UNSETTLED");
  EXPECT_EQ(settle("NativeModules.Echo.throws()")["error"]["code"], "E_UNSETTLED");
  // The count spans both calls above: dropping the result and throwing reject with the same code,
  // but together they log this only once.
  EXPECT_EQ(logs.count(LogLevel::Error, "module bug"), 1u);
}

TEST_F(NativeModulesTest, ChecksThatAPendingResultSettledLaterFromTheModuleArrives) {
  // Nothing has resolved the promise by the time the queues are empty, so settle reports the
  // string "unsettled" instead of an object. The same promise is looked at again below through
  // __settled.
  EXPECT_EQ(settle("NativeModules.Echo.hold()"), "unsettled");
  ASSERT_EQ(echo->held.size(), 1u);
  echo->held.front().resolve("late");
  drain();
  EXPECT_EQ(eval("__settled"), (Value{{"ok", "late"}}));
}

TEST_F(NativeModulesTest, ChecksThatConstantsAreReadOnceAsPlainProperties) {
  EXPECT_EQ(eval("[NativeModules.Echo.answer, NativeModules.Echo.name, typeof NativeModules.Echo.echo]"),
            Value::parse(R"([42, "echo", "function"])"));
  EXPECT_EQ(eval("NativeModules.Echo.answer"), 42);
  // Three constant reads across two evals still cost a single call to constants(), so a module
  // cannot count on later changes being seen.
  EXPECT_EQ(echo->constantReads, 1);
}

TEST_F(NativeModulesTest, ChecksThatOperationsRunOnTheirModulesQueue) {
  // Must not be eval, which would also drain the main queue and let ping run. It is called first
  // yet has to answer last.
  evalOffMain("globalThis.answers = []; NativeModules.MainEcho.ping().then(a => answers.push(a)); "
              "NativeModules.Echo.echo('serial').then(a => answers.push(a)); 0");
  // The serial module answers while the main-queue one waits for main.
  EXPECT_EQ(mainEcho->runs, 0);
  EXPECT_EQ(evalOffMain("answers"), Value::array({"serial"}));
  // Runs ping on the main queue; the drain after it carries the answer back to the script.
  environment.dispatch().main().runUntilIdle();
  EXPECT_EQ(mainEcho->runs, 1);
  drain();
  EXPECT_EQ(eval("answers"), Value::array({"serial", "pong"}));
}

TEST_F(NativeModulesTest, ChecksThatAnObjectOperationReturnsSynchronously) {
  // Reads the result straight from eval, without settle, because the operation returns the object
  // itself and not a promise.
  EXPECT_EQ(eval("NativeModules.Echo.sum(2, 3.5)"), (Value{{"sum", 5.5}}));
}

TEST_F(NativeModulesTest, ChecksThatUnknownModulesAndOperationsFailClearly) {
  // Merely reading an unknown module gives undefined and logs one error. An unknown operation is
  // only an undefined property, so the TypeError comes from calling it.
  EXPECT_EQ(eval("typeof NativeModules.Missing"), "undefined");
  EXPECT_EQ(logs.count(LogLevel::Error, "NativeModules.Missing"), 1u);
  EXPECT_EQ(eval("(() => { try { NativeModules.Echo.nothing(); } catch (e) { return e.name; } })()"), "TypeError");
  EXPECT_EQ(eval("'still running'"), "still running");
}

TEST_F(NativeModulesTest, ChecksThatDeviceEventsReachListenersUntilRemoved) {
  eval(R"(
    globalThis.heard = [];
    globalThis.subscription = DeviceEventEmitter.addListener('ping', body => heard.push(body.n));
    DeviceEventEmitter.addListener('other', () => heard.push('wrong'));
    0)");
  EXPECT_EQ(settle("NativeModules.Echo.emit('ping', {n: 1})"), (Value{{"ok", nullptr}}));
  // The second remove() checks that removing twice does no harm. The event sent afterwards must
  // leave the list at [1].
  eval("subscription.remove(); subscription.remove(); 0");
  settle("NativeModules.Echo.emit('ping', {n: 2})");
  EXPECT_EQ(eval("heard"), Value::array({1}));
}

TEST_F(NativeModulesTest, ChecksThatAThrowingListenerDoesNotStopTheOthers) {
  eval(R"(
    globalThis.heard = [];
    DeviceEventEmitter.addListener('ping', () => { throw new Error('listener broke'); });
    DeviceEventEmitter.addListener('ping', body => heard.push(body.n));
    0)");
  // Emits from native code without going through a module operation, so the explicit drain is what
  // lets the listeners run before the list is read.
  runtime().moduleContext().emitDeviceEvent("ping", Value{{"n", 7}});
  drain();
  EXPECT_EQ(eval("heard"), Value::array({7}));
  EXPECT_EQ(logs.count(LogLevel::Error, "listener broke"), 1u);
}

TEST_F(NativeModulesTest, ChecksThatHostObjectsBecomeSynchronousGlobals) {
  // The function returns its value directly, with no promise or callback, so the script can use
  // the result within the same expression. The drain lets the installation finish before the
  // global is read.
  runtime().moduleContext().installHostObject(
      "PageTransitionHost", {{"double", [](const ValueList& arguments) -> Value { return arguments.at(0).get<int>() * 2; }}});
  drain();
  EXPECT_EQ(eval("PageTransitionHost.double(21)"), 42);
}

}  // namespace
}  // namespace zol::testing_support
