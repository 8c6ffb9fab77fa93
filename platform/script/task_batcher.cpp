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
    // The next batch fills a list that has already grown, not one that grows anew.
    waiting_.swap(spare_);
    posted_ = false;
  }
  for (auto& task : batch) task();
  batch.clear();
  std::lock_guard lock(mutex_);
  if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
}

}  // namespace zol
