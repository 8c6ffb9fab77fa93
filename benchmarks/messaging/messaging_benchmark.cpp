// The event channel's send and flush, and the installation client's token answers:
// from the stored record, and a forced refresh against a local installations service.
#include <benchmark/benchmark.h>

#include "messaging/installations/installation_client.h"
#include "messaging/installations/keychain_installation_store.h"
#include "messaging/service_event_emitter.h"
#include "platform/log.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/test_environment.h"

namespace zol::messaging {
namespace {

void BM_EventDelivered(benchmark::State& state) {
  ServiceEventEmitter channel;
  std::size_t delivered = 0;
  channel.setSink([&](std::string, Value) { ++delivered; });
  channel.addListener("messaging_message_received");
  channel.markReady(true);
  const Value body{{"messageId", "0:1234"}, {"data", {{"key", "value"}}}};
  for (auto _ : state) channel.send("messaging_message_received", body);
  benchmark::DoNotOptimize(delivered);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventDelivered);

// Events queued before the script application is ready, then flushed at once.
void BM_QueuedEventsFlushed(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ServiceEventEmitter channel;
    channel.setSink([](std::string, Value) {});
    channel.addListener("messaging_message_received");
    for (int i = 0; i < count; ++i) channel.send("messaging_message_received", Value{{"messageId", i}});
    state.ResumeTiming();
    channel.markReady(true);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueuedEventsFlushed)->Arg(10)->Arg(100)->Arg(1000);

struct InstallationWorld {
  InstallationWorld() {
    log::setMinimumLevel(LogLevel::Error);
    InstallationClient::Services services;
    services.store = std::make_shared<KeychainInstallationStore>(
        test.environment().keychain, test.container().directory(SearchPathDirectory::Preferences));
    services.https = HttpsClient::create({test.dispatch().createSerialQueue("https")});
    services.queue = test.dispatch().createSerialQueue("installations");
    services.clock = test.dispatch().clock();
    services.notifications = &test.notificationCenter();
    services.baseAddress = service.baseAddress();
    services.bundleIdentifier = "com.zol.mobile.benchmark";
    client = *InstallationClient::create(
        {"app", "AIzaSyA-1234567890_abcdefghijklmnopqrst", "1:1:ios:a", "bench", "1", {}, false}, std::move(services));
  }
  bool token(bool force) {
    bool ok = false;
    client->installationAuthToken(force, [&](auto result) { ok = result.has_value(); });
    test.dispatch().drain();
    return ok;
  }
  TestEnvironment test;
  FakeInstallationsService service;
  std::shared_ptr<InstallationClient> client;
};

void BM_AuthTokenFromStoredRecord(benchmark::State& state) {
  InstallationWorld world;
  if (!world.token(false)) state.SkipWithError("registration failed");
  for (auto _ : state)
    if (!world.token(false)) state.SkipWithError("token failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthTokenFromStoredRecord)->Unit(benchmark::kMicrosecond);

void BM_AuthTokenForcedRefresh(benchmark::State& state) {
  InstallationWorld world;
  if (!world.token(false)) state.SkipWithError("registration failed");
  for (auto _ : state)
    if (!world.token(true)) state.SkipWithError("refresh failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthTokenForcedRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zol::messaging

BENCHMARK_MAIN();
