/*
 * Exercises a clock that moves when a test moves it, task runners that hold their tasks until told
 * to run, and the dispatch that joins the two. A delayed task waits on the clock until its
 * deadline and then runs on the runner it was posted to. Where order matters, callbacks append to
 * a vector that is compared whole. Nothing sleeps: time passes through advance or through the main
 * loop stepping the clock.
 */
#include "platform/testing/manual_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zol {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ManualClockTest, FiresDueTimersInDeadlineOrderWithTiesInSchedulingOrder) {
  ManualClock clock;
  std::vector<std::string> fired;
  const auto start = clock.now();
  // Scheduled out of deadline order, so insertion order alone could not give the expected result;
  // a1 and a2 share a deadline and so show how ties are broken.
  clock.schedule(start + seconds(3), [&] { fired.push_back("c"); });
  clock.schedule(start + seconds(1), [&] { fired.push_back("a1"); });
  clock.schedule(start + seconds(1), [&] { fired.push_back("a2"); });
  clock.schedule(start + seconds(2), [&] { fired.push_back("b"); });
  clock.schedule(start + seconds(10), [&] { fired.push_back("late"); });

  // A deadline counts as reached when the clock lands exactly on it: "c", due at 3 s, fires, while
  // the timer at 10 s stays as the one still pending.
  clock.advance(seconds(3));

  EXPECT_EQ(fired, (std::vector<std::string>{"a1", "a2", "b", "c"}));
  EXPECT_EQ(clock.now(), start + seconds(3));
  EXPECT_EQ(clock.pendingTimers(), 1u);
}

TEST(ManualClockTest, ShowsEachTimerItsOwnDeadlineAsNow) {
  ManualClock clock;
  const auto start = clock.now();
  std::vector<TimePoint> seen;
  // A callback must read its own deadline from now(), here 2 s and then 5 s, although the advance
  // that fires both ends at 7 s. Delays computed inside a callback depend on this.
  clock.schedule(start + seconds(2), [&] { seen.push_back(clock.now()); });
  clock.schedule(start + seconds(5), [&] { seen.push_back(clock.now()); });
  clock.advance(seconds(7));
  EXPECT_EQ(seen, (std::vector<TimePoint>{start + seconds(2), start + seconds(5)}));
  EXPECT_EQ(clock.now(), start + seconds(7));
}

TEST(ManualClockTest, CancelledTimerNeverFiresAndCancellingTwiceIsHarmless) {
  ManualClock clock;
  int fired = 0;
  auto id = clock.schedule(clock.now() + seconds(1), [&] { ++fired; });
  clock.cancel(id);
  // A spent id and an id that was never handed out are both accepted and do nothing.
  clock.cancel(id);
  clock.cancel(12345);
  clock.advance(seconds(2));
  EXPECT_EQ(fired, 0);
}

TEST(ManualClockTest, TimerScheduledByATimerFiresWhenDueInsideTheSameAdvance) {
  ManualClock clock;
  std::vector<std::string> fired;
  clock.schedule(clock.now() + seconds(1), [&] {
    fired.push_back("first");
    // Inside the callback now() is start + 1 s, so this timer is due at 2 s, within the 3 s
    // advance, and the next one at 6 s, beyond it.
    clock.schedule(clock.now() + seconds(1), [&] { fired.push_back("chained"); });
    clock.schedule(clock.now() + seconds(5), [&] { fired.push_back("outside"); });
  });
  clock.advance(seconds(3));
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "chained"}));
}

TEST(ManualClockTest, TimerCancelledByAnEarlierTimerInTheSameAdvanceDoesNotFire) {
  ManualClock clock;
  bool lateFired = false;
  Clock::TimerId late = clock.schedule(clock.now() + seconds(2), [&] { lateFired = true; });
  // Both timers are due within the one advance. A list of due timers gathered before the first
  // callback ran would still fire the cancelled one.
  clock.schedule(clock.now() + seconds(1), [&] { clock.cancel(late); });
  clock.advance(seconds(5));
  EXPECT_FALSE(lateFired);
}

TEST(ManualClockTest, TimerInThePastFiresOnTheNextAdvanceWithoutMovingTimeBack) {
  ManualClock clock;
  clock.advance(seconds(10));
  const auto now = clock.now();
  bool fired = false;
  clock.schedule(now - seconds(5), [&] { fired = true; });
  // Fires what is overdue without moving time: now() stays at 10 s and does not drop back to the
  // timer's deadline of 5 s.
  clock.fireDueTimers();
  EXPECT_TRUE(fired);
  EXPECT_EQ(clock.now(), now);
}

TEST(ManualTaskRunnerTest, RunsTasksInPostingOrderIncludingThosePostedWhileRunning) {
  auto clock = std::make_shared<ManualClock>();
  auto runner = std::make_shared<ManualTaskRunner>("queue", clock);
  std::vector<int> order;
  runner->post([&] {
    order.push_back(1);
    // Posted while task 1 runs, so it queues behind task 2, which is already waiting.
    runner->post([&] { order.push_back(3); });
  });
  runner->post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  // The count includes the task posted during the run: two from outside and one from inside.
  EXPECT_EQ(runner->runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualTaskRunnerTest, RunSyncRunsInlineAndShutdownDropsTasks) {
  auto clock = std::make_shared<ManualClock>();
  auto runner = std::make_shared<ManualTaskRunner>("queue", clock);
  bool ran = false;
  // Has run by the time runSync returns, with no call to runUntilIdle.
  runner->runSync([&] { ran = true; });
  EXPECT_TRUE(ran);

  int count = 0;
  runner->post([&] { ++count; });
  // Shutdown discards the task already queued and makes the runner ignore later posts, so neither
  // increment happens.
  runner->shutdown();
  runner->post([&] { ++count; });
  EXPECT_EQ(runner->runUntilIdle(), 0u);
  EXPECT_EQ(count, 0);
}

TEST(ManualDispatchTest, PostDelayedRunsOnItsRunnerOnlyOnceTheClockReachesTheDelay) {
  ManualDispatch dispatch;
  auto queue = dispatch.createSerialQueue("store");
  std::vector<std::string> order;
  queue->postDelayed([&] { order.push_back("store 10s"); }, seconds(10));
  dispatch.mainQueue()->postDelayed([&] { order.push_back("main 25s"); }, seconds(25));
  dispatch.mainQueue()->post([&] { order.push_back("main now"); });

  // The steps add up to 9, 10 and 25 s. The plain post needs no time to pass, so it runs during
  // the first step, before either delayed task is due.
  dispatch.advance(seconds(9));
  EXPECT_EQ(order, (std::vector<std::string>{"main now"}));
  dispatch.advance(seconds(1));
  EXPECT_EQ(order, (std::vector<std::string>{"main now", "store 10s"}));
  dispatch.advance(seconds(15));
  EXPECT_EQ(order, (std::vector<std::string>{"main now", "store 10s", "main 25s"}));
}

TEST(ManualDispatchTest, CancelDelayedKeepsTheTaskFromRunning) {
  ManualDispatch dispatch;
  bool ran = false;
  auto id = dispatch.mainQueue()->postDelayed([&] { ran = true; }, milliseconds(500));
  dispatch.mainQueue()->cancelDelayed(id);
  dispatch.advance(seconds(1));
  EXPECT_FALSE(ran);
}

TEST(ManualDispatchTest, DrainsBetweenTimersSoWorkQueuedByOneTimerRunsBeforeTheNext) {
  ManualDispatch dispatch;
  auto queue = dispatch.createSerialQueue("worker");
  std::vector<std::string> order;
  queue->postDelayed([&] {
    order.push_back("timer 1");
    dispatch.mainQueue()->post([&] { order.push_back("hop to main"); });
  }, seconds(1));
  queue->postDelayed([&] { order.push_back("timer 2"); }, seconds(2));
  // One advance covers both timers. The hop lands between them because the runners are drained
  // after each timer, not once at the end.
  dispatch.advance(seconds(2));
  EXPECT_EQ(order, (std::vector<std::string>{"timer 1", "hop to main", "timer 2"}));
}

TEST(ManualDispatchTest, DrainRunsWorkHoppingBetweenEveryKindOfRunner) {
  ManualDispatch dispatch;
  auto serial = dispatch.createSerialQueue("serial");
  std::vector<std::string> order;
  dispatch.mainQueue()->post([&] {
    order.push_back("main");
    dispatch.globalQueue()->post([&] {
      order.push_back("global");
      serial->post([&] { order.push_back("serial"); });
    });
  });
  // Each task posts the next to a different runner, so draining must go on until every queue is
  // empty; the result counts tasks over all runners.
  EXPECT_EQ(dispatch.drain(), 3u);
  EXPECT_EQ(order, (std::vector<std::string>{"main", "global", "serial"}));
}

TEST(ManualDispatchTest, RunMainLoopStepsTheClockUntilQuitAndReturnsTheStatus) {
  ManualDispatch dispatch;
  dispatch.mainQueue()->postDelayed([&] { dispatch.quitMainLoop(7); }, seconds(30));
  const auto start = dispatch.clock()->now();
  // With nothing ready to run, the loop moves the clock to the next deadline. It stops there, at
  // 30 s, and returns the status given to quitMainLoop.
  EXPECT_EQ(dispatch.runMainLoop(), 7);
  EXPECT_EQ(dispatch.clock()->now(), start + seconds(30));
}

TEST(ManualDispatchTest, RunMainLoopReturnsIdleStatusInsteadOfHanging) {
  ManualDispatch dispatch;
  // With no task and no timer left, nothing could ever call quitMainLoop, so the loop gives up
  // with a status of its own.
  EXPECT_EQ(dispatch.runMainLoop(), ManualDispatch::kIdleStatus);
}

}  // namespace
}  // namespace zol
