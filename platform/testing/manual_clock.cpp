/*
 * Keeps test time and its timers behind one mutex. A timer sits in timers_, sorted by deadline and
 * id, and in deadlines_, which finds that key from the id alone. schedule, cancel and advance
 * change both maps together.
 */
#include "platform/testing/manual_clock.h"

namespace zol {

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

Date ManualClock::wallNow() const {
  std::lock_guard lock(mutex_);
  return kWallEpoch + std::chrono::duration_cast<Date::duration>(now_ - kEpoch);
}

Clock::TimerId ManualClock::schedule(TimePoint deadline, Task fire) {
  std::lock_guard lock(mutex_);
  const TimerId id = nextId_++;
  timers_.emplace(Key{deadline, id}, std::move(fire));
  deadlines_.emplace(id, deadline);
  return id;
}

void ManualClock::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  auto found = deadlines_.find(id);
  // An id that has fired or was cancelled is no longer here, so a late cancel does nothing.
  if (found == deadlines_.end()) return;
  timers_.erase(Key{found->second, id});
  deadlines_.erase(found);
}

void ManualClock::advance(Duration by, const std::function<void()>& afterEachTimer) {
  TimePoint target;
  {
    std::lock_guard lock(mutex_);
    // A negative step counts as zero, so time never runs back.
    target = now_ + (by > Duration::zero() ? by : Duration::zero());
  }
  for (;;) {
    Task fire;
    {
      std::lock_guard lock(mutex_);
      auto first = timers_.begin();
      if (first == timers_.end() || first->first.first > target) {
        now_ = target;
        return;
      }
      // A timer scheduled in the past fires at the current time, never moving it back.
      if (first->first.first > now_) now_ = first->first.first;
      fire = std::move(first->second);
      deadlines_.erase(first->first.second);
      timers_.erase(first);
    }
    // Runs unlocked, since the task may call schedule, cancel or now, which take the same mutex.
    fire();
    if (afterEachTimer) afterEachTimer();
  }
}

std::size_t ManualClock::pendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::optional<TimePoint> ManualClock::nextDeadline() const {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

}  // namespace zol
