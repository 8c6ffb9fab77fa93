/*
 * Runs the queues by hand against one manual clock. drain goes round the main queue, the live
 * serial queues and the global queue; advance and runMainLoop call it around the timers, so work
 * posted by one timer finishes before the next fires.
 */
#include "platform/testing/manual_dispatch.h"

namespace zol {

ManualDispatch::ManualDispatch()
    : clock_(std::make_shared<ManualClock>()),
      main_(std::make_shared<ManualTaskRunner>("main", clock_)),
      global_(std::make_shared<ManualTaskRunner>("global", clock_)) {}

std::shared_ptr<TaskRunner> ManualDispatch::createSerialQueue(std::string name) {
  auto queue = std::make_shared<ManualTaskRunner>(std::move(name), clock_);
  std::lock_guard lock(mutex_);
  serials_.push_back(queue);
  return queue;
}

std::vector<std::shared_ptr<ManualTaskRunner>> ManualDispatch::serialQueues() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<ManualTaskRunner>> alive;
  for (const auto& weak : serials_) {
    // Queues are held weakly, so one whose owners have gone is skipped.
    if (auto queue = weak.lock()) alive.push_back(std::move(queue));
  }
  return alive;
}

std::size_t ManualDispatch::drain() {
  std::size_t total = 0;
  for (;;) {
    std::size_t ran = main_->runUntilIdle();
    for (const auto& queue : serialQueues()) ran += queue->runUntilIdle();
    ran += global_->runUntilIdle();
    // Tasks can post to queues already visited, so only a full round without work ends this.
    if (ran == 0) return total;
    total += ran;
  }
}

void ManualDispatch::advance(Duration by) {
  drain();
  clock_->advance(by, [this] { drain(); });
  drain();
}

int ManualDispatch::runMainLoop() {
  {
    std::lock_guard lock(mutex_);
    // A status left from an earlier run would end this one at once.
    quitStatus_.reset();
  }
  for (;;) {
    drain();
    if (auto status = quitStatus()) return *status;
    auto next = clock_->nextDeadline();
    if (!next) return kIdleStatus;
    // An overdue deadline gives a negative step, which the clock treats as zero.
    clock_->advance(*next - clock_->now(), [this] { drain(); });
    if (auto status = quitStatus()) return *status;
  }
}

void ManualDispatch::quitMainLoop(int status) {
  std::lock_guard lock(mutex_);
  quitStatus_ = status;
}

std::optional<int> ManualDispatch::quitStatus() const {
  std::lock_guard lock(mutex_);
  return quitStatus_;
}

}  // namespace zol
