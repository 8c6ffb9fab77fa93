#pragma once
// Hands many small items to one runner with few posts: items added while a batch is
// waiting join it. The handler runs on the runner for each item in the order added,
// exactly once, unless the runner drops the batch (after its shutdown); the items of a
// batch are destroyed together after the last has run. add() is thread-safe.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch.h"

namespace zol {

template <typename Item>
class ItemBatcher : public std::enable_shared_from_this<ItemBatcher<Item>> {
 public:
  using Handler = std::function<void(Item&)>;

  static std::shared_ptr<ItemBatcher> create(std::shared_ptr<TaskRunner> runner, Handler handler) {
    return std::shared_ptr<ItemBatcher>(new ItemBatcher(std::move(runner), std::move(handler)));
  }
  ItemBatcher(const ItemBatcher&) = delete;
  ItemBatcher& operator=(const ItemBatcher&) = delete;
  virtual ~ItemBatcher() = default;

  void add(Item item) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(item));
      if (posted_) return;
      posted_ = true;
    }
    runner_->post([self = this->shared_from_this()] { self->runBatch(); });
  }
  const std::shared_ptr<TaskRunner>& runner() const { return runner_; }

 protected:
  ItemBatcher(std::shared_ptr<TaskRunner> runner, Handler handler)
      : runner_(std::move(runner)), handler_(std::move(handler)) {}

 private:
  void runBatch() {
    std::vector<Item> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(waiting_);
      // The next batch fills a list that has already grown, not one that grows anew.
      waiting_.swap(spare_);
      posted_ = false;
    }
    for (auto& item : batch) handler_(item);
    batch.clear();
    std::lock_guard lock(mutex_);
    if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
  }

  std::shared_ptr<TaskRunner> runner_;
  Handler handler_;
  std::mutex mutex_;
  std::vector<Item> waiting_;  // guarded by mutex_
  std::vector<Item> spare_;    // guarded by mutex_; an empty list that keeps its capacity
  bool posted_ = false;        // guarded by mutex_
};

// Tasks, each run as it comes.
class TaskBatcher final : public ItemBatcher<Task> {
 public:
  static std::shared_ptr<TaskBatcher> create(std::shared_ptr<TaskRunner> runner) {
    return std::shared_ptr<TaskBatcher>(new TaskBatcher(std::move(runner)));
  }

 private:
  explicit TaskBatcher(std::shared_ptr<TaskRunner> runner)
      : ItemBatcher<Task>(std::move(runner), [](Task& task) { task(); }) {}
};

}  // namespace zol
