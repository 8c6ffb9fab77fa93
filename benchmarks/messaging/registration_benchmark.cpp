// Device registration against local messaging and installations services, on the real
// GLib dispatch (worker threads, main loop): the time from the first APNs token to the
// default token (check-in, installation, token), and the topic list's throughput.
#include <benchmark/benchmark.h>

#include <atomic>

#include "messaging/messaging_layer.h"
#include "messaging/registration/registration_client.h"
#include "platform/keychain.h"
#include "platform/log.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/fake_messaging_service.h"
#include "platform/testing/test_environment.h"

namespace zol::messaging {
namespace {

// A freshly installed application on its own device, running on real threads.
class RegistrationBench {
 public:
  RegistrationBench(FakeInstallationsService& installations, FakeMessagingService& messaging)
      : dispatch_(Dispatch::createGLib()) {
    TestEnvironment::Options options;
    options.device.network = Value{{"installations", installations.baseAddress()}, {"messaging", messaging.baseAddress()}};
    test_ = std::make_unique<TestEnvironment>(std::move(options));
    const Environment& device = test_->environment();
    environment_.emplace(Environment{*dispatch_, device.device, device.mainBundle, device.container,
                                     device.notificationCenter, device.standardUserDefaults,
                                     device.deviceDataDirectory});
    environment_->localAuthentication = device.localAuthentication;
    environment_->keychain = device.keychain;
    environment_->networkReachability = device.networkReachability;
    // Opening the keychain belongs to the application's start, not to what is measured.
    (void)environment_->keychain->copyMatchingWithoutPrompt(KeychainQuery{});
    layer_ = std::make_unique<MessagingLayer>(*environment_, MessagingLayer::Parts{registry_, events_, nullptr, nullptr});
    if (!layer_->configureApp(Value{{"appId", "1:123456789012:ios:abcdef0123456789"},
                                    {"messagingSenderId", "123456789012"},
                                    {"apiKey", "AIzaSyA-1234567890_abcdefghijklmnopqrst"},
                                    {"projectId", "zol-bench"}},
                              Value::object()))
      throw std::runtime_error("configureApp failed");
  }

  ~RegistrationBench() {
    layer_.reset();
    // Let the workers finish what the layer left running.
    dispatch_->mainQueue()->post([this] { dispatch_->quitMainLoop(0); });
    dispatch_->runMainLoop();
  }

  RegistrationClient& registration() { return *layer_->messagingClient()->registration(); }
  MessagingClient& client() { return *layer_->messagingClient(); }
  // Runs the main loop until `quit` is called from it.
  void runUntilQuit() { dispatch_->runMainLoop(); }
  void quit() { dispatch_->quitMainLoop(0); }

 private:
  std::unique_ptr<Dispatch> dispatch_;
  std::unique_ptr<TestEnvironment> test_;
  std::optional<Environment> environment_;
  ServiceAppRegistry registry_;
  ServiceEventEmitter events_;
  std::unique_ptr<MessagingLayer> layer_;
};

void BM_PushTokenToDefaultToken(benchmark::State& state) {
  log::setMinimumLevel(LogLevel::Error);
  FakeInstallationsService installations;
  FakeMessagingService messaging;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<RegistrationBench>(installations, messaging);
    bool arrived = false;
    bench->registration().setDefaultTokenChangedHandler([&](std::optional<std::string> token) {
      arrived = token.has_value();
      bench->quit();
    });
    state.ResumeTiming();
    bench->client().setApnsToken(std::string("\x01\xab\x02\xcd", 4), ApnsTokenType::Production);
    bench->runUntilQuit();
    state.PauseTiming();
    if (!arrived) state.SkipWithError("no default token");
    bench.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushTokenToDefaultToken)->Unit(benchmark::kMillisecond)->UseRealTime();

// Subscribing `count` topics at once, until the last completion arrived.
void BM_TopicListThroughput(benchmark::State& state) {
  log::setMinimumLevel(LogLevel::Error);
  const auto count = static_cast<int>(state.range(0));
  FakeInstallationsService installations;
  FakeMessagingService messaging;
  RegistrationBench bench(installations, messaging);
  bench.registration().setDefaultTokenChangedHandler([&](std::optional<std::string>) { bench.quit(); });
  bench.client().setApnsToken(std::string("\x01\xab\x02\xcd", 4), ApnsTokenType::Production);
  bench.runUntilQuit();
  int round = 0;
  for (auto _ : state) {
    int finished = 0;
    int failed = 0;
    ++round;
    for (int i = 0; i < count; ++i)
      bench.registration().addTopicSubscription("r" + std::to_string(round) + "t" + std::to_string(i),
                                                [&](std::optional<Error> error) {
                                                  if (error) ++failed;
                                                  if (++finished == count) bench.quit();
                                                });
    bench.runUntilQuit();
    if (failed) state.SkipWithError("a topic change failed");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TopicListThroughput)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zol::messaging

BENCHMARK_MAIN();
