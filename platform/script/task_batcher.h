#pragma once
// Hands many small items to one runner with few posts: items added while a batch is
// waiting join it. The handler runs on the runner once per batch, with the batch's
// items in the order added; each batch is handled exactly once, unless the runner
// drops it (after its shutdown). The items of a batch are destroyed together after the
// handler returns. add() and addAll() are thread-safe.
//
// A HandOffScope holds back what its thread adds to one batcher after the first item
// and hands it over together when the scope ends, or every kItemsPerHandOff items, in
// the order added: added one by one while the runner's thread takes items out, each
// item cost a lock and the transfer of the list between the two threads' caches. The
// first goes at once, so that a lone item waits for nothing, and handOffIfOverdue()
// lets the thread bound how long the others wait behind slow work of its own.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch.h"

namespace zol {

template <typename Item>
class ItemBatcher : public std::enable_shared_from_this<ItemBatcher<Item>> {
 public:
  using Handler = std::function<void(std::vector<Item>& batch)>;

  static std::shared_ptr<ItemBatcher> create(std::shared_ptr<TaskRunner> runner, Handler handler) {
    return std::shared_ptr<ItemBatcher>(new ItemBatcher(std::move(runner), std::move(handler)));
  }
  ItemBatcher(const ItemBatcher&) = delete;
  ItemBatcher& operator=(const ItemBatcher&) = delete;
  virtual ~ItemBatcher() = default;

  class HandOffScope {
   public:
    // A null batcher makes a scope that holds nothing back.
    explicit HandOffScope(std::shared_ptr<ItemBatcher> batcher)
        : batcher_(std::move(batcher)), outer_(innermostScope) {
      innermostScope = this;
    }
    ~HandOffScope() {
      innermostScope = outer_;
      if (batcher_) batcher_->addAll(held_);
    }
    // Hands over what it holds once the oldest has waited kLongestHold on the platform clock.
    void handOffIfOverdue() {
      if (!held_.empty() && batcher_->runner()->clock().now() - firstHeldAt_ >= kLongestHold) batcher_->addAll(held_);
    }
    HandOffScope(const HandOffScope&) = delete;
    HandOffScope& operator=(const HandOffScope&) = delete;

   private:
    friend class ItemBatcher;
    std::shared_ptr<ItemBatcher> batcher_;
    HandOffScope* outer_;
    bool passedFirst_ = false;
    std::vector<Item> held_;
    TimePoint firstHeldAt_;
  };
  static constexpr std::size_t kItemsPerHandOff = 64;
  static constexpr Duration kLongestHold = std::chrono::microseconds(200);

  void add(Item item) {
    for (HandOffScope* scope = innermostScope; scope; scope = scope->outer_) {
      if (scope->batcher_.get() != this) continue;
      if (!std::exchange(scope->passedFirst_, true)) break;
      if (scope->held_.empty()) scope->firstHeldAt_ = runner_->clock().now();
      scope->held_.push_back(std::move(item));
      if (scope->held_.size() >= kItemsPerHandOff) addAll(scope->held_);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(item));
      if (posted_) return;
      posted_ = true;
    }
    post();
  }
  // Adds every item of `items`, in order, under one lock, and leaves `items` empty with
  // its capacity: each list's memory stays with the thread that made it.
  void addAll(std::vector<Item>& items) {
    if (items.empty()) return;
    {
      std::lock_guard lock(mutex_);
      for (auto& item : items) waiting_.push_back(std::move(item));
      items.clear();
      if (posted_) return;
      posted_ = true;
    }
    post();
  }
  const std::shared_ptr<TaskRunner>& runner() const { return runner_; }

 protected:
  ItemBatcher(std::shared_ptr<TaskRunner> runner, Handler handler)
      : runner_(std::move(runner)), handler_(std::move(handler)) {}

 private:
  void post() {
    runner_->post([self = this->shared_from_this()] { self->runBatch(); });
  }

  void runBatch() {
    std::vector<Item> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(waiting_);
      // The next batch fills a list that has already grown, not one that grows anew.
      waiting_.swap(spare_);
      posted_ = false;
    }
    handler_(batch);
    batch.clear();
    std::lock_guard lock(mutex_);
    if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
  }

  // This thread's innermost scope, whichever batcher it holds items for.
  static inline thread_local HandOffScope* innermostScope = nullptr;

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
      : ItemBatcher<Task>(std::move(runner), [](std::vector<Task>& tasks) {
          for (Task& task : tasks) task();
        }) {}
};

}  // namespace zol
