// The main thread's share of one push in the messaging layer: building the message
// record from a typical payload, and remembering a background message, which rewrites
// the memory file in the container (its size grows up to the memory's capacity).

#include <benchmark/benchmark.h>

#include "messaging/push/background_message_memory.h"
#include "messaging/push/message_record.h"
#include "platform/testing/temporary_directory.h"

namespace zol::messaging {
namespace {

void BM_MessageRecord(benchmark::State& state) {
  const Value payload{{"aps",
                       {{"alert", {{"title", "Hello"}, {"body", "A message"}, {"subtitle", "Sub"}}},
                        {"badge", 3},
                        {"sound", "default"},
                        {"content-available", 1}}},
                      {"gcm.message_id", "0:1700000000000000%abcdef"},
                      {"google.c.a.ts", "1700000000"},
                      {"google.c.sender.id", "123456789012"},
                      {"from", "123456789012"},
                      {"screen", "offers"},
                      {"offer", "10%"}};
  for (auto _ : state) benchmark::DoNotOptimize(messageRecord(payload));
}
BENCHMARK(BM_MessageRecord);

// A new background message remembered while the memory already holds range(0) others.
void BM_RememberBackgroundMessage(benchmark::State& state) {
  TemporaryDirectory directory;
  BackgroundMessageMemory memory(directory.path() / "background-messages.json");
  const Date now = std::chrono::system_clock::now();
  const Date expiry = now + std::chrono::hours(24 * 28);
  for (int i = 0; i < state.range(0); ++i) memory.rememberUnlessKnown("held-" + std::to_string(i), now, expiry);
  std::int64_t next = 0;
  for (auto _ : state) {
    // Past the capacity the oldest go, so the file keeps its size.
    benchmark::DoNotOptimize(memory.rememberUnlessKnown("new-" + std::to_string(next++), now, expiry));
  }
}
BENCHMARK(BM_RememberBackgroundMessage)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zol::messaging

BENCHMARK_MAIN();
