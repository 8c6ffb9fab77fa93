// A device-control round trip through a running host's control socket: the example
// application runs under zolhost; a connected client sends {"cmd":"appState"} and
// waits for the answer line (socket, main-loop wake-up, session, answer). The second
// benchmark is what a person pays per command: a whole `zolhost control` process.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"
#include "zolhost/control_client.h"

namespace {

// A run in a fresh scratch directory; --timeout ends a host the benchmark lost.
std::vector<std::string> freshRunArguments(const std::filesystem::path& scratch) {
  std::filesystem::remove_all(scratch);
  return {ZOLHOST_PATH,  "run",          EXAMPLE_APP_PATH, "--container", (scratch / "container").string(),
          "--device-data", (scratch / "device").string(), "--control", "--timeout", "600"};
}

class RunningExample {
 public:
  RunningExample()
      : scratch_(std::filesystem::temp_directory_path() / ("zolhost-control-" + std::to_string(::getpid()))),
        host_(freshRunArguments(scratch_)) {
    // Its first answer on standard input means the socket listens too.
    host_.write("{\"cmd\":\"describe\"}\n");
    ready_ = host_.readLineStartingWith("control: ").has_value();
  }
  ~RunningExample() {
    host_.write("{\"cmd\":\"quit\"}\n");
    host_.wait();
    std::filesystem::remove_all(scratch_);
  }
  bool ready() const { return ready_; }
  std::filesystem::path deviceData() const { return scratch_ / "device"; }

 private:
  std::filesystem::path scratch_;
  zol::ChildProcess host_;
  bool ready_ = false;
};

void BM_ControlRoundTripThroughSocket(benchmark::State& state) {
  RunningExample example;
  if (!example.ready()) {
    state.SkipWithError("zolhost did not start");
    return;
  }
  auto client = zol::ControlClient::connect(example.deviceData(), std::nullopt);
  if (!client) {
    state.SkipWithError(client.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    auto answer = client->exchange(R"({"cmd":"appState"})");
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(answer->size());
  }
}
BENCHMARK(BM_ControlRoundTripThroughSocket)->Unit(benchmark::kMicrosecond);

void BM_ZolhostControlCommand(benchmark::State& state) {
  RunningExample example;
  if (!example.ready()) {
    state.SkipWithError("zolhost did not start");
    return;
  }
  for (auto _ : state) {
    auto result = zol::runChild({ZOLHOST_PATH, "control", "--device-data", example.deviceData().string(),
                                 R"({"cmd":"appState"})"});
    if (result.status != 0) {
      state.SkipWithError(result.errorOutput.c_str());
      break;
    }
  }
}
BENCHMARK(BM_ZolhostControlCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
