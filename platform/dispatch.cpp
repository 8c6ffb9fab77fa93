/*
 * Builds delayed and blocking execution on top of post, so tasks keep to the runner's own thread.
 */
#include "platform/dispatch.h"

#include <condition_variable>
#include <mutex>

namespace zol {

Clock::TimerId TaskRunner::postDelayed(Task task, Duration delay) {
  // Held weakly so that a pending timer doesn't keep the runner alive.
  std::weak_ptr<TaskRunner> weakSelf = weak_from_this();
  return clock_->schedule(clock_->now() + delay, [weakSelf, task = std::move(task)]() mutable {
    if (auto self = weakSelf.lock()) self->post(std::move(task));
  });
}

void TaskRunner::runSync(const Task& task) {
  if (runsTasksOnCurrentThread()) {
    task();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  post([&] {
    task();
    std::lock_guard lock(mutex);
    finished = true;
    // Notified under the lock, so the waiter can't return and destroy `done` during the call.
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished; });
}

}  // namespace zol
