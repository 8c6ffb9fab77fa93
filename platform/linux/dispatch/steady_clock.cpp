/*
 * Keeps pending timers in a map ordered by deadline, from which a single thread takes the first
 * one due. A second map from id to deadline lets cancel rebuild the ordered key without a search,
 * so both maps must change together under the mutex. schedule and the destructor signal `changed`
 * to wake the thread.
 */
#include "platform/linux/dispatch/steady_clock.h"

namespace zol {

SteadyClock::SteadyClock() : state_(std::make_shared<State>()) {
  thread_ = std::thread([state = state_] { run(state); });
}

SteadyClock::~SteadyClock() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->timers.clear();
    state_->deadlines.clear();
  }
  state_->changed.notify_all();
  // The last owner may be a timer running on the clock's own thread.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

Clock::TimerId SteadyClock::schedule(TimePoint deadline, Task fire) {
  std::lock_guard lock(state_->mutex);
  const TimerId id = state_->nextId++;
  if (state_->stopping) return id;
  // The id breaks ties: timers 3 and 4 with the same deadline both fit in the map and fire in that
  // order.
  state_->timers.emplace(Key{deadline, id}, std::move(fire));
  state_->deadlines.emplace(id, deadline);
  state_->changed.notify_all();
  return id;
}

void SteadyClock::cancel(TimerId id) {
  Task dropped;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->deadlines.find(id);
    if (found == state_->deadlines.end()) return;
    auto timer = state_->timers.find(Key{found->second, id});
    dropped = std::move(timer->second);
    state_->timers.erase(timer);
    state_->deadlines.erase(found);
  }
  // `dropped` dies here, outside the lock: its captures may reach the clock again.
}

void SteadyClock::run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->timers.empty()) {
      state->changed.wait(lock);
      continue;
    }
    auto first = state->timers.begin();
    const TimePoint deadline = first->first.first;
    if (std::chrono::steady_clock::now() < deadline) {
      // The loop starts over after the wait, since the first timer may have been cancelled or an
      // earlier one added meanwhile.
      state->changed.wait_until(lock, deadline);
      continue;
    }
    Task fire = std::move(first->second);
    state->deadlines.erase(first->first.second);
    state->timers.erase(first);
    // The task runs and is destroyed unlocked, because it or its captures may call schedule or
    // cancel, which take this mutex.
    lock.unlock();
    fire();
    fire = nullptr;
    lock.lock();
  }
}

}  // namespace zol
