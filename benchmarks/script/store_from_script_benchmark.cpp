// The key-value store as a script application uses it, on real threads: 1,000
// readEntries calls each awaited before the next, and 10,000 issued at once and
// awaited together. Beside them the same shapes with an empty native call and with
// no native call at all, so the bridge's share of the time shows. CPU time is the
// whole process's (every thread), which a busy machine does not inflate as it does the
// wall-clock time.

#include <benchmark/benchmark.h>

#include "benchmarks/support/script_bench_harness.h"
#include "storage/key_value_store.h"
#include "storage/store_process_state.h"

namespace zol {
namespace {

class EmptyModule : public NativeModule {
 public:
  std::string moduleName() const override { return "Empty"; }
  const OperationTable& operations() const override { return operations_; }

 private:
  OperationTable operations_{{"call", {{"callback", ArgumentType::Callback}}, ResultKind::None,
                              [](Invocation& call) { call.takeCallback()({}); }}};
};

constexpr const char* kBundle = R"(
AppRegistry.registerComponent('ZOLMobile', () => {});
const KV = NativeModules.KeyValueStore;
const empty = NativeModules.Empty;
const read = (keys) => new Promise((resolve, reject) =>
  KV.readEntries(keys, (errors, entries) => errors ? reject(new Error(JSON.stringify(errors))) : resolve(entries)));
const calls = {
  store: () => read(['bench-key']),
  empty: () => new Promise((resolve) => empty.call(resolve)),
  none: () => Promise.resolve(),
};
globalThis.prepare = () => KV.writeEntries([['bench-key', 'v'.repeat(100)]], (errors) => BenchHost.finished(errors));
globalThis.sequential = async (kind, count) => {
  const call = calls[kind];
  const trips = [];
  const started = BenchHost.now();
  for (let i = 0; i < count; ++i) {
    const before = BenchHost.now();
    await call();
    trips.push(BenchHost.now() - before);
  }
  const total = BenchHost.now() - started;
  trips.sort((a, b) => a - b);
  BenchHost.finished(trips[trips.length >> 1], total / count);
};
globalThis.batch = async (kind, count) => {
  const call = calls[kind];
  const started = BenchHost.now();
  const pending = [];
  for (let i = 0; i < count; ++i) pending.push(call());
  const answers = await Promise.all(pending);
  if (kind === 'store' && answers[count - 1][0][1].length !== 100) throw new Error('wrong value');
  BenchHost.finished(BenchHost.now() - started);
};
)";

const char* kKinds[] = {"store", "empty", "none"};

class StoreHarness : public ScriptBenchHarness {
 public:
  StoreHarness()
      : ScriptBenchHarness(kBundle, ModuleProviderTable{{"KeyValueStore", std::make_shared<storage::KeyValueStore>()},
                                                        {"Empty", std::make_shared<EmptyModule>()}}) {
    if (!run("prepare()").at(0).is_null()) throw std::runtime_error("the store did not take the value");
  }
  ~StoreHarness() { storage::StoreProcessState::shared().resetForTesting(); }
};

std::string callOf(const char* function, const char* kind, int count) {
  return std::string(function) + "('" + kind + "', " + std::to_string(count) + ")";
}

void BM_AwaitedCalls(benchmark::State& state) {
  const char* kind = kKinds[state.range(0)];
  state.SetLabel(kind);
  StoreHarness harness;
  constexpr int kCalls = 1000;
  harness.run(callOf("sequential", kind, 10));  // warm up: JIT, the manifest
  double median = 0;
  double mean = 0;
  for (auto _ : state) {
    ValueList result = harness.run(callOf("sequential", kind, kCalls));
    median = result.at(0).get<double>();
    mean = result.at(1).get<double>();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["median_us"] = median;
  state.counters["mean_us"] = mean;
}
BENCHMARK(BM_AwaitedCalls)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CallsAtOnce(benchmark::State& state) {
  const char* kind = kKinds[state.range(0)];
  state.SetLabel(kind);
  StoreHarness harness;
  constexpr int kCalls = 10'000;
  harness.run(callOf("batch", kind, 100));
  for (auto _ : state) harness.run(callOf("batch", kind, kCalls));
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_CallsAtOnce)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
