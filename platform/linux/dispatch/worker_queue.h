#pragma once
// A TaskRunner backed by its own worker threads: one thread makes a serial queue
// (tasks run in posting order), more make a concurrent one (any order). Thread-safe.
// Destruction stops taking tasks, lets the workers finish what was already queued and
// joins them; a task posted after that is dropped.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch.h"

namespace zol {

class WorkerQueue final : public TaskRunner {
 public:
  WorkerQueue(std::string name, std::shared_ptr<Clock> clock, int threadCount);
  ~WorkerQueue() override;

  // Takes no more tasks, lets the workers finish those queued and joins them. Never
  // from one of this queue's own tasks.
  void stop();

  std::string_view name() const override { return name_; }
  void post(Task task) override;
  bool runsTasksOnCurrentThread() const override;

 private:
  struct State;
  static void work(const std::shared_ptr<State>& state);

  std::string name_;
  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace zol
