#pragma once
// Hands many small tasks to one runner with few posts: tasks added while a batch is
// waiting join it. Tasks run in the order added, exactly once, unless the runner
// drops them (after its shutdown). add() is thread-safe.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch.h"

namespace zol {

class TaskBatcher : public std::enable_shared_from_this<TaskBatcher> {
 public:
  static std::shared_ptr<TaskBatcher> create(std::shared_ptr<TaskRunner> runner) {
    return std::shared_ptr<TaskBatcher>(new TaskBatcher(std::move(runner)));
  }
  TaskBatcher(const TaskBatcher&) = delete;
  TaskBatcher& operator=(const TaskBatcher&) = delete;

  void add(Task task);
  const std::shared_ptr<TaskRunner>& runner() const { return runner_; }

 private:
  explicit TaskBatcher(std::shared_ptr<TaskRunner> runner) : runner_(std::move(runner)) {}
  void runBatch();

  std::shared_ptr<TaskRunner> runner_;
  std::mutex mutex_;
  std::vector<Task> waiting_;  // guarded by mutex_
  std::vector<Task> spare_;    // guarded by mutex_; an empty list that keeps its capacity
  bool posted_ = false;        // guarded by mutex_
};

}  // namespace zol
