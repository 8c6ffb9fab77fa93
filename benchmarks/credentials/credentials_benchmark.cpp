// The credential store as a script application uses it, on real threads and the
// real keychain database: 1,000 reads and 1,000 stores, each awaited before the next.
// Reports the median and mean per call, and whether a password ever appeared in the
// keychain's files.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "benchmarks/support/script_bench_harness.h"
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

class CredentialHarness : public ScriptBenchHarness {
 public:
  CredentialHarness()
      : ScriptBenchHarness(kBundle, ModuleProviderTable{{"CredentialStore", std::make_shared<storage::CredentialStore>()}}) {}

  void run(const std::string& call) {
    auto result = ScriptBenchHarness::run(call);
    median_ = result.at(0).get<double>();
    mean_ = result.at(1).get<double>();
  }

  double median() const { return median_; }
  double mean() const { return mean_; }

  bool plaintextInKeychainFiles() const {
    for (const auto& entry : std::filesystem::directory_iterator(test().deviceDataDirectory() / "keychain")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (bytes.str().find("plaintext-password") != std::string::npos) return true;
    }
    return false;
  }

 private:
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
