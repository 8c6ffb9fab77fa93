// The store as the script runtime drives it: every instance of the process on the one
// queue and one index, and calls the runtime refuses answered in the store's shapes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/script_runtime.h"
#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/script_evaluation.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ui_window.h"
#include "storage/store_process_state.h"

namespace zol::storage::testing {
namespace {

// Each call's callback arguments land in `calls`, in completion order.
constexpr const char* kBundle = R"(
  globalThis.calls = [];
  globalThis.store = (operation, ...args) =>
      NativeModules.KeyValueStore[operation](...args, (...result) => calls.push(result));
  AppRegistry.registerComponent('ZOLMobile', () => {});
)";

// Runs real script runtimes against the store. Scripts call it through `store`, the answers gather
// in each runtime's own `calls`, and takeCalls fetches them. All runtimes share one environment,
// and therefore one dispatcher and one data directory.
class KeyValueStoreRuntimeTest : public ::testing::Test {
 protected:
  KeyValueStoreRuntimeTest() { environment_.writeBundleFile("main.jsbundle", kBundle); }
  ~KeyValueStoreRuntimeTest() override {
    // Runtimes stop first and the drain lets their remaining work finish before the factories go.
    // The process-wide store state is reset last, when no instance uses it any more, or the next
    // test would start with this one's state.
    for (auto& factory : factories_) factory->runtime()->shutdown();
    environment_.dispatch().drain();
    factories_.clear();
    StoreProcessState::shared().resetForTesting();
  }

  // Starts one more script application: a runtime with a store instance of its own.
  ScriptRuntime& startApplication() {
    auto delegate = std::make_shared<MainBundleDelegate>(environment_.mainBundle());
    auto factory = ScriptRuntimeFactory::create(delegate, environment_.environment());
    delegate->setCapabilityProvider(std::make_shared<StaticCapabilityProvider>());
    factory->startScriptApplication("ZOLMobile", std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852)), std::nullopt);
    // The bundle has to run before this returns, because callers use the `store` and `calls`
    // globals it defines.
    environment_.dispatch().drain();
    // Keeps the factory for the destructor to shut down, and keeps the returned reference usable
    // until then.
    factories_.push_back(factory);
    return *factory->runtime();
  }

  // Queues `source` without running anything, so calls of several runtimes interleave.
  void post(ScriptRuntime& runtime, std::string source) {
    // Script errors surface only when the queue is drained later, so they are reported from the
    // callback. The added 0 keeps the result a plain number.
    runtime.evaluate(std::move(source) + "; 0", [](Expected<Value> result) {
      if (!result) ADD_FAILURE() << result.error().message;
    });
  }

  // Unlike post, this runs everything queued before returning. A failed script is recorded as a
  // test failure and gives a null value, so the test can go on.
  Value eval(ScriptRuntime& runtime, std::string source) {
    Expected<Value> result = evaluateAndDrain(runtime, environment_.dispatch(), std::move(source));
    if (!result) ADD_FAILURE() << result.error().message;
    return result ? *result : Value();
  }

  // The callback arguments collected so far, emptied.
  Value takeCalls(ScriptRuntime& runtime) { return eval(runtime, "calls.splice(0)"); }

  std::size_t storeQueueCount() {
    std::size_t count = 0;
    // Adds the comparison as 0 or 1.
    for (const auto& queue : environment_.dispatch().serialQueues()) count += queue->name() == "KeyValueStore";
    return count;
  }

  // Declared before the factories, so it is destroyed after them.
  TestEnvironment environment_;
  std::vector<std::shared_ptr<ScriptRuntimeFactory>> factories_;
};

// Both runtimes write, merge and remove in overlapping batches, and the end state is then read
// through one of them. If each instance worked from its own copy of the index, one would overwrite
// keys the other had just added.
TEST_F(KeyValueStoreRuntimeTest, ChecksThatTwoInstancesInOneProcessShareOneQueueAndLoseNoKeys) {
  ScriptRuntime& first = startApplication();
  ScriptRuntime& second = startApplication();
  const std::string large = "'x'.repeat(1500)";
  // Each round, both runtimes queue batches before either one runs; the second
  // removes a key the first wrote the round before.
  for (int round = 0; round < 3; ++round) {
    const std::string n = std::to_string(round);
    // In round 0 this is -1, so the key "first-1" never existed. Removing a missing key must still
    // be answered as a success.
    const std::string before = std::to_string(round - 1);
    post(first, "store('writeEntries', [['first" + n + "', 'a'], ['firstLarge" + n + "', " + large + "]])");
    post(second, "store('writeEntries', [['second" + n + "', 'b'], ['shared', 'from second " + n + "']])");
    // Both runtimes merge a different member into the same key. A merge that started from a stale
    // value would drop the other runtime's member.
    post(first, "store('mergeEntries', [['json', '{\"first" + n + "\":" + n + "}']])");
    post(second, "store('removeEntries', ['first" + before + "'])");
    post(second, "store('mergeEntries', [['json', '{\"second" + n + "\":" + n + "}']])");
    // Only here do the five posted calls run, after both runtimes have queued theirs.
    environment_.dispatch().drain();
  }
  EXPECT_EQ(storeQueueCount(), 1u) << "every instance runs on the process's one store queue";
  for (ScriptRuntime* runtime : {&first, &second}) {
    // A successful write, merge or removal calls back with a single null.
    for (const Value& call : takeCalls(*runtime)) EXPECT_EQ(call, Value::array({nullptr})) << call.dump();
  }

  post(first, "store('readEntries', ['shared', 'first1', 'first2', 'firstLarge2', 'json'])");
  post(first, "store('listKeys')");
  environment_.dispatch().drain();
  Value read = takeCalls(first);
  // The two answers arrive in the order the calls were posted: the read first, then the key list.
  ASSERT_EQ(read.size(), 2u) << read.dump();
  EXPECT_EQ(read[0][0], nullptr);
  const Value& pairs = read[0][1];
  ASSERT_EQ(pairs.size(), 5u) << pairs.dump();
  EXPECT_EQ(pairs[0], Value::array({"shared", "from second 2"})) << "one instance sees what the other wrote";
  // Round 2 removed first1. A missing key is still listed in the answer, paired with null, so the
  // positions match the request.
  EXPECT_EQ(pairs[1], Value::array({"first1", nullptr})) << "and what it removed";
  EXPECT_EQ(pairs[2], Value::array({"first2", "a"}));
  EXPECT_EQ(pairs[3], Value::array({"firstLarge2", std::string(1500, 'x')}));
  // Three rounds with two runtimes give six members, and each of them must have survived the later
  // merges.
  Value merged = Value::parse(pairs[4][1].get<std::string>());
  for (const char* member : {"first0", "first1", "first2", "second0", "second1", "second2"}) {
    EXPECT_TRUE(merged.contains(member)) << member << " missing from " << merged.dump();
  }
  std::vector<std::string> keys = read[1][1].get<std::vector<std::string>>();
  // first0 and first1 were removed in rounds 1 and 2, while first2 stays because no round 3
  // follows. With three large keys, three from the second runtime, shared and json, that makes
  // nine.
  EXPECT_THAT(keys, ::testing::UnorderedElementsAre("first2", "firstLarge0", "firstLarge1", "firstLarge2", "second0",
                                                    "second1", "second2", "shared", "json"));

  // A new instance after both are gone reads the same from disk.
  for (auto& factory : factories_) factory->runtime()->shutdown();
  environment_.dispatch().drain();
  // Without this the new instance could answer from memory, and the check would say nothing about
  // what reached the disk. It comes after the shutdown and drain, so no earlier work can fill the
  // cache again.
  StoreProcessState::shared().cache().clear();
  ScriptRuntime& later = startApplication();
  post(later, "store('listKeys')");
  environment_.dispatch().drain();
  Value relisted = takeCalls(later);
  ASSERT_EQ(relisted.size(), 1u);
  EXPECT_THAT(relisted[0][1].get<std::vector<std::string>>(), ::testing::UnorderedElementsAreArray(keys));
}

// Error records replaced by "record", so shapes compare whatever the message.
Value shapeOf(const Value& value) {
  // Works through nested arrays: [[{"message": "..."}], null] becomes [["record"], null]. Other
  // values, including objects without a message, are returned unchanged.
  if (value.is_object() && value.contains("message")) return "record";
  if (!value.is_array()) return value;
  Value shape = Value::array();
  for (const Value& element : value) shape.push_back(shapeOf(element));
  return shape;
}

// `call` is script source and `shape` is JSON text, to be compared with what shapeOf makes of the
// answer.
struct RefusedCallCase {
  const char* name;
  const char* call;
  const char* shape;
};

// Inherits the environment and teardown, so each refused call runs in a fresh application.
class RefusedCallTest : public KeyValueStoreRuntimeTest, public ::testing::WithParamInterface<RefusedCallCase> {};

TEST_P(RefusedCallTest, ChecksThatARefusedCallAnswersInTheOperationsFailureShape) {
  ScriptRuntime& runtime = startApplication();
  // The cyclic object is set up for every case, though only ReadCyclic uses it. It refers to
  // itself and so has no JSON form.
  eval(runtime, std::string("globalThis.cyclic = {}; cyclic.self = cyclic; ") + GetParam().call + "; 0");
  Value calls = takeCalls(runtime);
  // A refused call must still answer, and exactly once, or the script would wait for its callback
  // forever.
  ASSERT_EQ(calls.size(), 1u) << calls.dump();
  EXPECT_EQ(shapeOf(calls[0]), Value::parse(GetParam().shape)) << calls[0].dump();
  // Checked on the raw answer, since shapeOf discards the message.
  EXPECT_THAT(calls[0].dump(), ::testing::HasSubstr("KeyValueStore.")) << "the message names the operation";
}

// Operations that take a list of entries or keys answer with an array of errors, while listKeys
// and removeAll answer with a single one. Those that return data, readEntries and listKeys, add a
// null where the result would be. The case name becomes part of the test's name, so it must be
// unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, RefusedCallTest,
    ::testing::Values(RefusedCallCase{"ReadText", "store('readEntries', 'a')", R"([["record"], null])"},
                      RefusedCallCase{"ReadCyclic", "store('readEntries', [cyclic])", R"([["record"], null])"},
                      RefusedCallCase{"WriteObject", "store('writeEntries', {a: '1'})", R"([["record"]])"},
                      RefusedCallCase{"MergeText", "store('mergeEntries', 'x')", R"([["record"]])"},
                      RefusedCallCase{"RemoveNumber", "store('removeEntries', 7)", R"([["record"]])"},
                      RefusedCallCase{"ListKeysExtra", "store('listKeys', 'extra')", R"(["record", null])"},
                      RefusedCallCase{"RemoveAllExtra", "store('removeAll', 1)", R"(["record"])"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::storage::testing
