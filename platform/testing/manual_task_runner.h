#pragma once
// A task queue that a test runs by hand on its own thread. post() is thread-safe;
// tasks run only inside runOne()/runUntilIdle(), in posting order.
// runsTasksOnCurrentThread() is always true, so runSync() runs its task inline.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "platform/dispatch.h"

namespace zol {

class ManualTaskRunner final : public TaskRunner {
 public:
  ManualTaskRunner(std::string name, std::shared_ptr<Clock> clock);

  std::string_view name() const override { return name_; }
  void post(Task task) override;
  bool runsTasksOnCurrentThread() const override { return true; }

  // Runs the oldest task; false when none was queued.
  bool runOne();
  // Runs tasks, including those they post, until the queue is empty; returns how many ran.
  std::size_t runUntilIdle();
  std::size_t pendingTasks() const;
  // Drops queued tasks and every later post (a queue whose owner has gone).
  void shutdown();

 private:
  std::string name_;
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
  bool shutDown_ = false;
};

}  // namespace zol
