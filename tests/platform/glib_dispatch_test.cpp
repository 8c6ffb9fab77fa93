/*
 * Tests the GLib-backed dispatch and the steady clock with real threads: the main loop and its
 * queue, serial and global queues, delayed tasks, cancellation and shutdown. Work is posted to a
 * queue, and the test then waits by running the main loop until a task quits it, by runSync, by
 * joining, or on a promise or condition variable. Results are read after that wait, which is why
 * many of them are plain variables. Where timing could decide the outcome, a gate holds a thread
 * until everything is set up.
 */
#include "platform/linux/dispatch/glib_dispatch.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/dispatch/steady_clock.h"

namespace zol {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Differs from every status the tests quit with, so a loop stopped by the catch-all cannot pass
// for a success.
constexpr int kTimedOut = -99;

// Runs the main loop with a catch-all timeout that quits it with kTimedOut.
int runMainLoopWithCatchAll(Dispatch& dispatch, guint timeoutSeconds = 10) {
  GSource* timeout = g_timeout_source_new_seconds(timeoutSeconds);
  g_source_set_callback(
      timeout,
      [](gpointer data) -> gboolean {
        static_cast<Dispatch*>(data)->quitMainLoop(kTimedOut);
        return G_SOURCE_REMOVE;
      },
      &dispatch, nullptr);
  // The source has to be attached to the context this thread's loop runs, which is the fixture's
  // own. The call returns a new reference, released once the source is attached.
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(timeout, context);
  g_main_context_unref(context);
  const int status = dispatch.runMainLoop();
  // If the loop quit early the source is still attached, and a second run in the same test could
  // meet it. Destroying detaches it; the unref then gives up the reference from its creation.
  g_source_destroy(timeout);
  g_source_unref(timeout);
  return status;
}

// Each test gets its own thread-default context, so loops never see another test's sources.
class GLibDispatchTest : public ::testing::Test {
 protected:
  GLibDispatchTest() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~GLibDispatchTest() override {
    // The dispatch goes first, while its context is still alive and current. The context is then
    // popped, on the thread that pushed it, before the last reference is dropped.
    dispatch_.reset();
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* context_;
  std::unique_ptr<Dispatch> dispatch_ = Dispatch::createGLib();
};

TEST_F(GLibDispatchTest, MainQueueRunsPostsFromOtherThreadsOnTheLoopThreadInOrder) {
  auto main = dispatch_->mainQueue();
  auto worker = dispatch_->createSerialQueue("poster");
  std::vector<int> order;
  std::atomic<bool> allOnMain = true;
  worker->post([&] {
    EXPECT_FALSE(main->runsTasksOnCurrentThread());
    for (int i = 0; i < 100; ++i) {
      main->post([&, i] {
        if (!main->runsTasksOnCurrentThread()) allOnMain = false;
        // Needs no lock, because the tasks run one after another on the loop's thread.
        order.push_back(i);
        // The last post ends the loop. If order were lost, the quit could come before other tasks
        // and the count would fall short of 100.
        if (i == 99) dispatch_->quitMainLoop(3);
      });
    }
  });
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 3);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(allOnMain);
}

TEST_F(GLibDispatchTest, QuitBeforeTheLoopRunsIsNotLost) {
  // The request has to be remembered: if it were dropped, the loop would run until the catch-all
  // and return kTimedOut.
  dispatch_->quitMainLoop(4);
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 4);
}

TEST_F(GLibDispatchTest, SeveralQuitsInOneRunStopOnlyThatRunWithTheLastStatus) {
  dispatch_->mainQueue()->post([&] {
    dispatch_->quitMainLoop(1);
    dispatch_->quitMainLoop(2);
  });
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 2);
  // A quit left over from the first run would end the second one at once, with status 1 or 2 and
  // this flag still false.
  bool secondRunWorked = false;
  dispatch_->mainQueue()->postDelayed([&] {
    secondRunWorked = true;
    dispatch_->quitMainLoop(3);
  }, milliseconds(1));
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 3);
  EXPECT_TRUE(secondRunWorked);
}

TEST_F(GLibDispatchTest, QuitFromAnotherThreadStopsTheLoop) {
  dispatch_->globalQueue()->post([&] { dispatch_->quitMainLoop(5); });
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 5);
}

TEST_F(GLibDispatchTest, SerialQueueRunsTasksInPostingOrderOnOneOtherThread) {
  auto queue = dispatch_->createSerialQueue("ordered");
  std::vector<int> order;
  std::thread::id worker;
  bool sameThread = true;
  for (int i = 0; i < 1000; ++i) {
    queue->post([&, i] {
      // The first task notes its thread and the others compare with it.
      if (i == 0) worker = std::this_thread::get_id();
      if (std::this_thread::get_id() != worker || !queue->runsTasksOnCurrentThread()) sameThread = false;
      order.push_back(i);
    });
  }
  // Serves as a barrier: on a serial queue it runs after the 1000 tasks posted before it, so the
  // plain variables may be read once it returns.
  queue->runSync([] {});
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
  EXPECT_TRUE(sameThread);
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_FALSE(queue->runsTasksOnCurrentThread());
}

TEST_F(GLibDispatchTest, RunSyncFromInsideItsOwnQueueRunsInlineInsteadOfDeadlocking) {
  auto queue = dispatch_->createSerialQueue("reentrant");
  std::vector<std::string> order;
  queue->runSync([&] {
    order.push_back("outer");
    // The queue's one thread is busy with the outer task, so waiting for a queued inner task would
    // never end. Running it inline puts "inner" before "after".
    queue->runSync([&] { order.push_back("inner"); });
    order.push_back("after");
  });
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST_F(GLibDispatchTest, GlobalQueueRunsEveryTaskOnItsWorkers) {
  auto global = dispatch_->globalQueue();
  std::mutex mutex;
  std::condition_variable changed;
  int ran = 0;
  bool onWorker = true;
  for (int i = 0; i < 200; ++i) {
    global->post([&] {
      const bool worker = global->runsTasksOnCurrentThread();
      std::lock_guard lock(mutex);
      onWorker = onWorker && worker;
      ++ran;
      changed.notify_all();
    });
  }
  // runSync only waits for its own task; the queue is concurrent, so wait for the count.
  std::unique_lock lock(mutex);
  // The wait releases the mutex so that workers can count, and checks the condition first, so
  // tasks that finished earlier are not missed. It returns with the mutex held, which also covers
  // the read of onWorker.
  ASSERT_TRUE(changed.wait_for(lock, seconds(10), [&] { return ran == 200; }));
  EXPECT_TRUE(onWorker);
  EXPECT_FALSE(global->runsTasksOnCurrentThread());
}

TEST_F(GLibDispatchTest, DestroyingASerialQueueFinishesTheTasksAlreadyPostedAndJoins) {
  auto queue = dispatch_->createSerialQueue("finishing");
  std::atomic<int> ran = 0;
  for (int i = 0; i < 100; ++i) queue->post([&] { ++ran; });
  // Drops the test's reference, and the destructor has to wait for the queued tasks. They refer to
  // the local counter, which must outlive them.
  queue.reset();
  EXPECT_EQ(ran, 100);
}

TEST_F(GLibDispatchTest, QueueReleasedByItsOwnTaskShutsDownCleanly) {
  // Only the task owns the queue, so its destruction runs on the queue's own thread.
  auto owner = std::make_shared<std::shared_ptr<TaskRunner>>(dispatch_->createSerialQueue("self-owned"));
  // Taken before owner is moved into the task, after which the test has no other way to reach the
  // queue.
  TaskRunner* queue = owner->get();
  std::promise<void> released;
  queue->post([owner = std::move(owner), &released] {
    // Destroys the queue from within its own task. A thread cannot join itself, so this shutdown
    // must end without such a join.
    owner->reset();
    released.set_value();
  });
  ASSERT_EQ(released.get_future().wait_for(seconds(10)), std::future_status::ready);
}

TEST_F(GLibDispatchTest, PostDelayedReachesTheMainLoopThroughTheSystemClock) {
  const auto start = dispatch_->clock()->now();
  TimePoint firedAt;
  dispatch_->mainQueue()->postDelayed([&] {
    firedAt = dispatch_->clock()->now();
    dispatch_->quitMainLoop(6);
  }, milliseconds(2));
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 6);
  // Checks a lower bound alone, since a busy machine may delay the task by any amount.
  EXPECT_GE(firedAt - start, milliseconds(2));
}

TEST_F(GLibDispatchTest, CancelledDelayedTaskNeverRuns) {
  // The clock thread is held until the cancel is done, so the timer cannot beat it.
  std::promise<void> gate;
  dispatch_->clock()->schedule(dispatch_->clock()->now(), [opened = gate.get_future().share()] { opened.wait(); });
  bool cancelledRan = false;
  auto main = dispatch_->mainQueue();
  auto id = main->postDelayed([&] { cancelledRan = true; }, milliseconds(1));
  main->cancelDelayed(id);
  // Due 4 ms after the cancelled task would have been, so by the time the loop quits that task
  // would have had its turn.
  main->postDelayed([&] { dispatch_->quitMainLoop(0); }, milliseconds(5));
  gate.set_value();
  EXPECT_EQ(runMainLoopWithCatchAll(*dispatch_), 0);
  EXPECT_FALSE(cancelledRan);
}

// The clock thread is held by a first timer until the others are scheduled, so the
// order seen is the clock's, not the scheduler's timing.
TEST(SteadyClockTest, FiresDueTimersInDeadlineOrderAndHonoursCancellationByAnEarlierTimer) {
  SteadyClock clock;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> done;
  std::mutex mutex;
  std::vector<std::string> fired;
  auto record = [&](std::string what) {
    std::lock_guard lock(mutex);
    fired.push_back(std::move(what));
  };
  const auto base = clock.now();
  clock.schedule(base, [opened] { opened.wait(); });
  // Scheduled in the order c, a, b but due at 3, 1 and 2 ms, so firing in scheduling order would
  // show.
  clock.schedule(base + milliseconds(3), [&] { record("c"); });
  clock.schedule(base + milliseconds(1), [&] { record("a"); });
  Clock::TimerId cancelled = 0;
  clock.schedule(base + milliseconds(2), [&] {
    record("b");
    // Reads the id when the timer fires, not when it is scheduled. The assignment below happens
    // before the gate opens, so the id is set by then.
    clock.cancel(cancelled);
  });
  // Has the same deadline as "b" but is scheduled after it, so "b" must fire first. By then this
  // timer is due as well, and the cancel must still stop it.
  cancelled = clock.schedule(base + milliseconds(2), [&] { record("cancelled"); });
  // The latest deadline: once it fires, the earlier timers have run or been cancelled.
  clock.schedule(base + milliseconds(4), [&] { done.set_value(); });
  gate.set_value();
  ASSERT_EQ(done.get_future().wait_for(seconds(10)), std::future_status::ready);
  std::lock_guard lock(mutex);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SteadyClockTest, DestroyingTheClockWithPendingTimersDropsThem) {
  std::atomic<bool> fired = false;
  {
    SteadyClock clock;
    // Leaving the scope must not wait for the hour to pass.
    clock.schedule(clock.now() + std::chrono::hours(1), [&] { fired = true; });
  }
  EXPECT_FALSE(fired);
}

// What the host relies on at exit: once stopWorkers returns, no worker touches
// anything again, and what was queued before it still ran (a store's last write).
TEST_F(GLibDispatchTest, StopWorkersFinishesQueuedWorkThenRunsNothingMore) {
  auto queue = dispatch_->createSerialQueue("stopping");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> serialRan = 0;
  std::atomic<bool> globalRan = false;
  // Keeps the queue busy until the release, so the second task is still waiting behind it when the
  // stopper starts.
  queue->post([&serialRan, released] {
    released.wait();
    ++serialRan;
  });
  queue->post([&serialRan] { ++serialRan; });
  dispatch_->globalQueue()->post([&globalRan] { globalRan = true; });

  int ranWhenStopped = -1;
  bool globalRanWhenStopped = false;
  // stopWorkers waits for the held task, so calling it on this thread before the release would
  // block for good. Whether the release or the stop comes first, both tasks must have run.
  std::thread stopper([&] {
    static_cast<GLibDispatch&>(*dispatch_).stopWorkers();
    // Sampled the moment stopWorkers returns; the join below makes the plain variables readable
    // here.
    ranWhenStopped = serialRan;
    globalRanWhenStopped = globalRan;
  });
  release.set_value();
  stopper.join();
  EXPECT_EQ(ranWhenStopped, 2);
  EXPECT_TRUE(globalRanWhenStopped);

  // Posting after the stop is allowed but has no effect, so the count stays at 2 even after the
  // queue is destroyed.
  queue->post([&serialRan] { ++serialRan; });
  dispatch_->createSerialQueue("late")->post([] {});
  queue.reset();
  EXPECT_EQ(serialRan, 2);
}

}  // namespace
}  // namespace zol
