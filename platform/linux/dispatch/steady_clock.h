#pragma once
// The real platform clock: std::chrono::steady_clock with one timer thread that sleeps
// until the earliest deadline and fires. Timers fire on that thread, one at a time.
// Thread-safe. The thread stops when the clock is destroyed; unfired timers are dropped.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch.h"

namespace zol {

class SteadyClock final : public Clock {
 public:
  SteadyClock();
  ~SteadyClock() override;
  SteadyClock(const SteadyClock&) = delete;
  SteadyClock& operator=(const SteadyClock&) = delete;

  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  TimerId schedule(TimePoint deadline, Task fire) override;
  // A timer already firing on the timer thread finishes; one not yet taken never fires.
  void cancel(TimerId id) override;

 private:
  using Key = std::pair<TimePoint, TimerId>;
  // Shared with the thread so a clock destroyed from inside a timer stays safe.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<Key, Task> timers;
    std::map<TimerId, TimePoint> deadlines;
    TimerId nextId = 1;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace zol
