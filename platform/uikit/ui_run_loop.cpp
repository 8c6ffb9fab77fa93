/*
 * Keeps one process-wide main task queue that Installation objects swap in and, on destruction,
 * put back, so nested ones must end in reverse order.
 */
#include "platform/uikit/ui_run_loop.h"

namespace zol {

std::shared_ptr<TaskRunner>& UIRunLoop::slot() {
  static std::shared_ptr<TaskRunner> queue;
  return queue;
}

TaskRunner* UIRunLoop::main() { return slot().get(); }

UIRunLoop::Installation::Installation(std::shared_ptr<TaskRunner> queue) : previous_(std::move(slot())) {
  slot() = std::move(queue);
}

UIRunLoop::Installation::~Installation() { slot() = std::move(previous_); }

}  // namespace zol
