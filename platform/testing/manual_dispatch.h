#pragma once
// Dispatch for tests: the main queue, every serial queue and the global queue are
// ManualTaskRunners on one ManualClock, all run by hand on the test thread.
// Not for use from several threads at once apart from post().

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/dispatch.h"
#include "platform/testing/manual_clock.h"
#include "platform/testing/manual_task_runner.h"

namespace zol {

class ManualDispatch final : public Dispatch {
 public:
  // runMainLoop()'s status when nothing is left to run and nobody called quitMainLoop.
  static constexpr int kIdleStatus = -1;

  ManualDispatch();

  std::shared_ptr<Clock> clock() const override { return clock_; }
  std::shared_ptr<TaskRunner> mainQueue() const override { return main_; }
  std::shared_ptr<TaskRunner> createSerialQueue(std::string name) override;
  std::shared_ptr<TaskRunner> globalQueue() const override { return global_; }

  // Runs queued tasks and steps the clock to each next timer until quitMainLoop();
  // returns kIdleStatus instead of hanging once no task or timer is left.
  int runMainLoop() override;
  void quitMainLoop(int status) override;

  ManualClock& manualClock() const { return *clock_; }
  ManualTaskRunner& main() const { return *main_; }
  ManualTaskRunner& global() const { return *global_; }
  // The serial queues created so far and still alive, in creation order.
  std::vector<std::shared_ptr<ManualTaskRunner>> serialQueues() const;

  // Runs every runner until all are idle; returns how many tasks ran.
  std::size_t drain();
  // Drains, then moves the clock by `by`, firing due timers in order and draining after each.
  void advance(Duration by);
  // The status passed to quitMainLoop, if it was called.
  std::optional<int> quitStatus() const;

 private:
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<ManualTaskRunner> main_;
  std::shared_ptr<ManualTaskRunner> global_;
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<ManualTaskRunner>> serials_;
  std::optional<int> quitStatus_;
};

}  // namespace zol
