// Cold start: from spawning `zolhost run` on the example application to the moment
// the runtime calls the application's registered factory. zolhost reports that
// moment on standard error when ZOLHOST_REPORT_STARTUP is set; the benchmark times
// the whole span from outside (exec, dynamic linking, JavaScriptCore start-up,
// bundle load) and also records zolhost's own figure from entering main().

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/testing/child_process.h"

namespace {

constexpr const char* kFactoryLine = "zolhost: application factory called after ";

void BM_ColdStartToApplicationFactory(benchmark::State& state) {
  auto scratch = std::filesystem::temp_directory_path() / ("zolhost-cold-start-" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  double inProcessTotal = 0;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    zol::ChildProcess child({ZOLHOST_PATH, "run", EXAMPLE_APP_PATH, "--container", (scratch / "container").string(),
                             "--device-data", (scratch / "device").string(), "--control", "--timeout", "30"},
                            {"ZOLHOST_REPORT_STARTUP=1"});
    auto line = child.readLineStartingWith(kFactoryLine, zol::ChildProcess::Stream::Error);
    auto reached = std::chrono::steady_clock::now();
    if (!line) {
      state.SkipWithError("zolhost ended before the application factory ran");
      break;
    }
    inProcessTotal += std::strtod(line->c_str() + std::char_traits<char>::length(kFactoryLine), nullptr);
    state.SetIterationTime(std::chrono::duration<double>(reached - started).count());
    // Quit only once the example has finished starting, so every run does the same work.
    child.readLineStartingWith("launch counter:");
    child.write("{\"cmd\":\"quit\"}\n");
    if (int status = child.wait(); status != 0) {
      std::string message = "zolhost did not quit cleanly (status " + std::to_string(status) + "): " + child.errorOutput();
      state.SkipWithError(message.c_str());
      break;
    }
  }
  std::filesystem::remove_all(scratch);
  if (state.iterations() > 0) {
    state.counters["from_main_ms"] = inProcessTotal / static_cast<double>(state.iterations());
  }
}
BENCHMARK(BM_ColdStartToApplicationFactory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
