#include "platform/script/task_batcher.h"

namespace zol {

void TaskBatcher::add(Task task) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
    if (posted_) return;
    posted_ = true;
  }
  runner_->post([self = shared_from_this()] { self->runBatch(); });
}

void TaskBatcher::runBatch() {
  std::vector<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(waiting_);
    posted_ = false;
  }
  for (auto& task : batch) task();
}

}  // namespace zol
