#pragma once
// Dispatch: the main queue (GLib main loop of the main thread), serial queues,
// shared background workers, and the one platform clock every timeout runs on.
// Tests swap in platform/testing/manual_dispatch.h and step the clock by hand.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zol {

using Task = std::function<void()>;
using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
// A moment on the wall clock (NSDate).
using Date = std::chrono::system_clock::time_point;

// The platform clock. Thread-safe.
class Clock {
 public:
  using TimerId = std::uint64_t;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // The wall clock (date and time of day). It moves with now(): a manual clock moves
  // both, so calendar-based work follows the same steps as timers.
  virtual Date wallNow() const { return std::chrono::system_clock::now(); }

  // Calls `fire` exactly once at or after `deadline`, unless cancelled first. `fire`
  // runs on the clock's own thread (system clock) or inside ManualClock::advance, so
  // it must only hand work to a TaskRunner.
  virtual TimerId schedule(TimePoint deadline, Task fire) = 0;
  // No effect when the timer already fired or never existed.
  virtual void cancel(TimerId id) = 0;
};

// A sequence of tasks run one at a time, in posting order, on one thread.
// Thread-safe. A task posted after shutdown is dropped.
class TaskRunner : public std::enable_shared_from_this<TaskRunner> {
 public:
  virtual ~TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  virtual std::string_view name() const = 0;
  virtual void post(Task task) = 0;
  virtual bool runsTasksOnCurrentThread() const = 0;

  // Posts `task` once `delay` has passed on the platform clock (dispatch_after).
  Clock::TimerId postDelayed(Task task, Duration delay);
  void cancelDelayed(Clock::TimerId id) { clock_->cancel(id); }

  // Runs `task` here when already on this runner, else posts it and blocks until it
  // ran (dispatch_sync). Never call from a runner this one waits on.
  void runSync(const Task& task);

  Clock& clock() const { return *clock_; }

 protected:
  explicit TaskRunner(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

 private:
  std::shared_ptr<Clock> clock_;
};

// The runners of one process. Created on the main thread, which then runs the loop.
class Dispatch {
 public:
  virtual ~Dispatch() = default;

  // Real threads: main = the default GLib main context on the calling thread.
  static std::unique_ptr<Dispatch> createGLib();

  virtual std::shared_ptr<Clock> clock() const = 0;
  virtual std::shared_ptr<TaskRunner> mainQueue() const = 0;
  // A new serial queue on its own worker thread, named for logs and debugging.
  virtual std::shared_ptr<TaskRunner> createSerialQueue(std::string name) = 0;
  // The shared background workers (concurrent; tasks may run in any order).
  virtual std::shared_ptr<TaskRunner> globalQueue() const = 0;

  // Main thread only. Runs the main loop until quitMainLoop; returns its status.
  virtual int runMainLoop() = 0;
  // Any thread.
  virtual void quitMainLoop(int status) = 0;
};

}  // namespace zol
