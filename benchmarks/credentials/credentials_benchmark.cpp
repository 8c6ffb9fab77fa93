// The credential store as a script application uses it, on real threads and the
// real keychain database: 1,000 reads and 1,000 stores, each awaited before the next.
// Reports the median and mean per call, and whether a password ever appeared in the
// keychain's files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/keychain.h"
#include "platform/script_runtime.h"
#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/testing/test_environment.h"
#include "storage/credential_store.h"

namespace zol {
namespace {

constexpr const char* kBundle = R"(
AppRegistry.registerComponent('ZOLMobile', () => {});
const CS = NativeModules.CredentialStore;
async function timed(count, call) {
  const trips = [];
  const started = BenchHost.now();
  for (let i = 0; i < count; ++i) {
    const before = BenchHost.now();
    await call(i);
    trips.push(BenchHost.now() - before);
  }
  const total = BenchHost.now() - started;
  trips.sort((a, b) => a - b);
  BenchHost.finished(trips[trips.length >> 1], total / count);
}
globalThis.reads = async (count) => {
  await CS.storeServiceCredential({service: "bench"}, "ann", "plaintext-password-read");
  await timed(count, () => CS.readServiceCredential({service: "bench"}));
};
globalThis.stores = (count) =>
  timed(count, (i) => CS.storeServiceCredential({service: "bench-" + (i % 50)}, "ann", "plaintext-password-" + i));
)";

class CredentialHarness {
 public:
  CredentialHarness()
      : dispatch_(Dispatch::createGLib()),
        environment_(Environment{*dispatch_, test_.device(), test_.mainBundle(), test_.container(),
                                 test_.notificationCenter(), test_.standardUserDefaults(), test_.deviceDataDirectory()}) {
    environment_.keychain = test_.environment().keychain;
    environment_.localAuthentication = test_.environment().localAuthentication;
    environment_.sharedWebCredentials = test_.environment().sharedWebCredentials;
    test_.writeBundleFile("main.jsbundle", kBundle);
    auto delegate = std::make_shared<MainBundleDelegate>(test_.mainBundle());
    factory_ = ScriptRuntimeFactory::create(delegate, environment_);
    delegate->setCapabilityProvider(std::make_shared<StaticCapabilityProvider>(
        ComponentClassTable{},
        ModuleProviderTable{{"CredentialStore", std::make_shared<storage::CredentialStore>()}}));
    factory_->startScriptApplication("ZOLMobile", nullptr, std::nullopt);
    factory_->runtime()->moduleContext().installHostObject(
        "BenchHost", {{"finished", [this](const ValueList& arguments) -> Value {
                         std::lock_guard lock(mutex_);
                         median_ = arguments.at(0).get<double>();
                         mean_ = arguments.at(1).get<double>();
                         finished_ = true;
                         done_.notify_one();
                         return nullptr;
                       }},
                      {"now", [](const ValueList&) -> Value {
                         auto since = std::chrono::steady_clock::now().time_since_epoch();
                         return std::chrono::duration<double, std::micro>(since).count();
                       }}});
  }

  ~CredentialHarness() {
    factory_->runtime()->shutdown();
    factory_.reset();
  }

  // Runs `call` on the JS thread and waits for BenchHost.finished.
  void run(const std::string& call) {
    {
      std::lock_guard lock(mutex_);
      finished_ = false;
    }
    factory_->runtime()->evaluate(call, [](Expected<Value>) {});
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_; });
  }

  double median() const { return median_; }
  double mean() const { return mean_; }

  bool plaintextInKeychainFiles() const {
    for (const auto& entry : std::filesystem::directory_iterator(test_.deviceDataDirectory() / "keychain")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (bytes.str().find("plaintext-password") != std::string::npos) return true;
    }
    return false;
  }

 private:
  TestEnvironment test_;
  std::unique_ptr<Dispatch> dispatch_;
  Environment environment_;
  std::shared_ptr<ScriptRuntimeFactory> factory_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  double median_ = 0;
  double mean_ = 0;
};

void report(benchmark::State& state, const CredentialHarness& harness, int calls) {
  state.SetItemsProcessed(state.iterations() * calls);
  state.counters["median_us"] = harness.median();
  state.counters["mean_us"] = harness.mean();
  state.counters["plaintext_in_files"] = harness.plaintextInKeychainFiles() ? 1 : 0;
}

void BM_ReadServiceCredential(benchmark::State& state) {
  CredentialHarness harness;
  constexpr int kCalls = 1000;
  harness.run("reads(10)");  // warm up: module creation, database open, JIT
  for (auto _ : state) harness.run("reads(" + std::to_string(kCalls) + ")");
  report(state, harness, kCalls);
}
BENCHMARK(BM_ReadServiceCredential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StoreServiceCredential(benchmark::State& state) {
  CredentialHarness harness;
  constexpr int kCalls = 1000;
  harness.run("stores(10)");
  for (auto _ : state) harness.run("stores(" + std::to_string(kCalls) + ")");
  report(state, harness, kCalls);
}
BENCHMARK(BM_StoreServiceCredential)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
