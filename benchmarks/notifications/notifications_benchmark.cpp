// The costs a push and a scheduled notification add on the main thread: finding a
// calendar trigger's next date (the worst case scans every second of a day), and a
// remote notification relayed to several interceptors with the combined answer.

#include <benchmark/benchmark.h>

#include "platform/testing/fake_notification_delegates.h"
#include "platform/testing/test_environment.h"
#include "platform/user_notifications.h"

namespace zol {
namespace {

Calendar paris() { return *Calendar::gregorian("Europe/Paris"); }

// Every field set, as a time-bound message's trigger is: one candidate a day.
void BM_NextDateFullComponents(benchmark::State& state) {
  const Calendar calendar = paris();
  const Date after = *calendar.date({2026, 3, 1, 9, 0, 0});
  const DateComponents trigger{2026, 11, 20, 18, 30, 0};
  for (auto _ : state) benchmark::DoNotOptimize(calendar.nextDate(after, trigger));
}
BENCHMARK(BM_NextDateFullComponents);

// Only the day of the month, asked late on that very day: today's seconds are all
// tried before next month's day matches.
void BM_NextDateDayOnlyLateThatDay(benchmark::State& state) {
  const Calendar calendar = paris();
  const Date after = *calendar.date({2026, 3, 14, 23, 59, 0});
  DateComponents trigger;
  trigger.day = 14;
  for (auto _ : state) benchmark::DoNotOptimize(calendar.nextDate(after, trigger));
}
BENCHMARK(BM_NextDateDayOnlyLateThatDay)->Unit(benchmark::kMillisecond);

// One remote notification through the relay to `range(0)` interceptors and the
// delegate, until the system hears the combined result.
void BM_RelayedRemoteNotification(benchmark::State& state) {
  TestEnvironment env;
  auto journal = std::make_shared<FakeAppDelegateCallbacks::Journal>();
  auto delegate = std::make_shared<FakeNotificationAppDelegate>(
      journal, std::set<AppDelegateCallback>{AppDelegateCallback::DidReceiveRemoteNotification});
  UIApplication application(env.environment(), delegate);
  std::vector<std::shared_ptr<FakeAppDelegateCallbacks>> interceptors;
  for (int i = 0; i < state.range(0); ++i) {
    interceptors.push_back(std::make_shared<FakeAppDelegateCallbacks>("interceptor", journal));
    application.delegateRelay().registerInterceptor(interceptors.back());
  }
  application.delegateRelay().install();
  const Value payload{{"aps", {{"content-available", 1}}}, {"gcm.message_id", "1"}, {"key", "value"}};
  std::size_t answers = 0;
  for (auto _ : state) {
    application.deliverRemoteNotification(payload, [&answers](UIBackgroundFetchResult) { ++answers; });
    env.dispatch().drain();
    journal->clear();
  }
  if (answers != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a system completion was lost");
}
BENCHMARK(BM_RelayedRemoteNotification)->Arg(1)->Arg(2)->Arg(8);

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
