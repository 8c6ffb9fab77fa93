// The bridge on real threads: a script awaiting one call at a time, and a script
// issuing 10,000 calls at once and awaiting them all.

#include <benchmark/benchmark.h>

#include "benchmarks/support/script_bench_harness.h"

namespace zol {
namespace {

class PingModule : public NativeModule {
 public:
  std::string moduleName() const override { return "Bench"; }
  const OperationTable& operations() const override { return operations_; }

 private:
  OperationTable operations_{{"ping", {{"value", ArgumentType::Number}}, ResultKind::Pending,
                              [](Invocation& call) { call.takePending().resolve(call.argument(0)); }}};
};

constexpr const char* kBundle = R"(
  AppRegistry.registerComponent('ZOLMobile', () => {});
  globalThis.sequential = async (count) => {
    const trips = [];
    for (let i = 0; i < count; ++i) {
      const started = BenchHost.now();
      await NativeModules.Bench.ping(i);
      trips.push(BenchHost.now() - started);
    }
    trips.sort((a, b) => a - b);
    BenchHost.finished(trips[trips.length >> 1]);
  };
  globalThis.batch = async (count) => {
    const calls = [];
    for (let i = 0; i < count; ++i) calls.push(NativeModules.Bench.ping(i));
    await Promise.all(calls);
    BenchHost.finished(0);
  };
)";

class BridgeHarness : public ScriptBenchHarness {
 public:
  BridgeHarness() : ScriptBenchHarness(kBundle, ModuleProviderTable{{"Bench", std::make_shared<PingModule>()}}) {}
};

void BM_AwaitedRoundTrip(benchmark::State& state) {
  BridgeHarness harness;
  constexpr int kTrips = 1000;
  harness.run("sequential(10)");  // warm up: module creation, JIT
  double median = 0;
  for (auto _ : state) median = harness.run("sequential(" + std::to_string(kTrips) + ")").at(0).get<double>();
  state.SetItemsProcessed(state.iterations() * kTrips);
  state.counters["median_us"] = median;
}
BENCHMARK(BM_AwaitedRoundTrip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_BatchOfCalls(benchmark::State& state) {
  BridgeHarness harness;
  const auto count = state.range(0);
  harness.run("batch(10)");
  for (auto _ : state) harness.run("batch(" + std::to_string(count) + ")");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BatchOfCalls)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
