#pragma once
// A platform clock that only moves when a test says so. now() starts at kEpoch.
// Thread-safe; timers fire on the thread that calls advance(), never on their own.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/dispatch.h"

namespace zol {

class ManualClock final : public Clock {
 public:
  // A fixed, non-zero start so code that subtracts durations from now() stays valid.
  static constexpr TimePoint kEpoch = TimePoint(std::chrono::hours(24));

  // wallNow() is kWallEpoch plus the time advanced so far.
  static constexpr Date kWallEpoch = Date(std::chrono::seconds(1767225600));  // 2026-01-01T00:00:00Z

  TimePoint now() const override;
  Date wallNow() const override;
  TimerId schedule(TimePoint deadline, Task fire) override;
  void cancel(TimerId id) override;

  // Moves now() forward by `by`, firing every timer due on the way in deadline order
  // (ties in scheduling order), with now() set to each timer's deadline while it fires.
  // Timers scheduled by a firing timer fire too when due within the window.
  // `afterEachTimer` runs after every fired timer (ManualDispatch drains there).
  void advance(Duration by, const std::function<void()>& afterEachTimer = {});
  // Fires what is already due without moving the clock.
  void fireDueTimers(const std::function<void()>& afterEachTimer = {}) { advance(Duration::zero(), afterEachTimer); }

  std::size_t pendingTimers() const;
  std::optional<TimePoint> nextDeadline() const;

 private:
  // Ordered by (deadline, id): id grows with every schedule call.
  using Key = std::pair<TimePoint, TimerId>;

  mutable std::mutex mutex_;
  TimePoint now_ = kEpoch;
  TimerId nextId_ = 1;
  std::map<Key, Task> timers_;
  std::map<TimerId, TimePoint> deadlines_;
};

}  // namespace zol
