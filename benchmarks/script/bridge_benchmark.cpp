// The bridge on real threads: a script awaiting one call at a time, and a script
// issuing 10,000 calls at once and awaiting them all.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/script_runtime.h"
#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/testing/test_environment.h"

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

// A runtime on GLib dispatch, and a way to wait for the script to say "finished".
class BridgeHarness {
 public:
  BridgeHarness()
      : dispatch_(Dispatch::createGLib()),
        environment_(Environment{*dispatch_, test_.device(), test_.mainBundle(), test_.container(),
                                 test_.notificationCenter(), test_.standardUserDefaults(), test_.deviceDataDirectory()}) {
    test_.writeBundleFile("main.jsbundle", R"(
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
    )");
    auto delegate = std::make_shared<MainBundleDelegate>(test_.mainBundle());
    factory_ = ScriptRuntimeFactory::create(delegate, environment_);
    delegate->setCapabilityProvider(std::make_shared<StaticCapabilityProvider>(ComponentClassTable{}, ModuleProviderTable{{"Bench", std::make_shared<PingModule>()}}));
    factory_->startScriptApplication("ZOLMobile", nullptr, std::nullopt);
    factory_->runtime()->moduleContext().installHostObject(
        "BenchHost",
        {{"finished", [this](const ValueList& arguments) -> Value {
            std::lock_guard lock(mutex_);
            result_ = arguments.empty() ? 0.0 : arguments[0].get<double>();
            finished_ = true;
            done_.notify_one();
            return nullptr;
          }},
         {"now", [](const ValueList&) -> Value {
            auto since = std::chrono::steady_clock::now().time_since_epoch();
            return std::chrono::duration<double, std::micro>(since).count();
          }}});
  }

  ~BridgeHarness() {
    factory_->runtime()->shutdown();
    factory_.reset();
  }

  // Runs `call` on the JS thread and waits for BenchHost.finished; returns its value.
  double run(const std::string& call) {
    {
      std::lock_guard lock(mutex_);
      finished_ = false;
    }
    factory_->runtime()->evaluate(call, [](Expected<Value>) {});
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_; });
    return result_;
  }

 private:
  TestEnvironment test_;
  std::unique_ptr<Dispatch> dispatch_;
  Environment environment_;
  std::shared_ptr<ScriptRuntimeFactory> factory_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  double result_ = 0;
};

void BM_AwaitedRoundTrip(benchmark::State& state) {
  BridgeHarness harness;
  constexpr int kTrips = 1000;
  harness.run("sequential(10)");  // warm up: module creation, JIT
  double median = 0;
  for (auto _ : state) median = harness.run("sequential(" + std::to_string(kTrips) + ")");
  state.SetItemsProcessed(state.iterations() * kTrips);
  state.counters["median_us"] = median;
}
BENCHMARK(BM_AwaitedRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchOfCalls(benchmark::State& state) {
  BridgeHarness harness;
  const auto count = state.range(0);
  harness.run("batch(10)");
  for (auto _ : state) harness.run("batch(" + std::to_string(count) + ")");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BatchOfCalls)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
