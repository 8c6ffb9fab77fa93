/*
 * Holds posted tasks in a locked queue and runs them one at a time on the caller's thread.
 */
#include "platform/testing/manual_task_runner.h"

namespace zol {

ManualTaskRunner::ManualTaskRunner(std::string name, std::shared_ptr<Clock> clock)
    : TaskRunner(std::move(clock)), name_(std::move(name)) {}

void ManualTaskRunner::post(Task task) {
  std::lock_guard lock(mutex_);
  // Empty tasks are dropped here, so runOne never calls one.
  if (shutDown_ || !task) return;
  tasks_.push_back(std::move(task));
}

bool ManualTaskRunner::runOne() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Runs with the lock released, so the task may post to this same queue.
  task();
  return true;
}

std::size_t ManualTaskRunner::runUntilIdle() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

std::size_t ManualTaskRunner::pendingTasks() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void ManualTaskRunner::shutdown() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: a task's captures may post again.
}

}  // namespace zol
