#include "platform/linux/dispatch/worker_queue.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zol {

namespace {

// How long an idle worker watches for the next task before it sleeps. A script's
// awaited call crosses two queues; a worker that is already awake takes the next
// hop without the futex wake-up and rescheduling, which cost more than the call.
// It watches by yielding, so on a busy machine the thread about to post runs first.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(50);

}  // namespace

// Shared with the workers so that a queue whose last owner is one of its own tasks
// can let that worker run on after the queue object has gone.
struct WorkerQueue::State {
  std::mutex mutex;
  std::condition_variable available;
  std::deque<Task> tasks;
  bool stopping = false;
  std::vector<std::thread::id> workerIds;
  // Raised with every post, so an idle worker can watch for work without the lock.
  std::atomic<bool> posted{false};
};

WorkerQueue::WorkerQueue(std::string name, std::shared_ptr<Clock> clock, int threadCount)
    : TaskRunner(std::move(clock)), name_(std::move(name)), state_(std::make_shared<State>()) {
  const int count = std::max(1, threadCount);
  std::lock_guard lock(state_->mutex);
  for (int i = 0; i < count; ++i) {
    threads_.emplace_back([state = state_] { work(state); });
    // Linux limits thread names to 15 characters.
    pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
    state_->workerIds.push_back(threads_.back().get_id());
  }
}

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->available.notify_all();
  for (auto& thread : threads_) {
    if (!thread.joinable()) continue;
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

void WorkerQueue::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->available.notify_all();
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
}

void WorkerQueue::post(Task task) {
  if (!task) return;
  // Notified under the lock: once it is released the task may run and drop the
  // queue's last owner, so this object must not be touched after that.
  std::lock_guard lock(state_->mutex);
  if (state_->stopping) return;
  state_->tasks.push_back(std::move(task));
  state_->posted.store(true, std::memory_order_release);
  state_->available.notify_one();
}

bool WorkerQueue::runsTasksOnCurrentThread() const {
  std::lock_guard lock(state_->mutex);
  const auto self = std::this_thread::get_id();
  return std::find(state_->workerIds.begin(), state_->workerIds.end(), self) != state_->workerIds.end();
}

void WorkerQueue::work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (state->tasks.empty() && !state->stopping) {
      state->posted.store(false, std::memory_order_relaxed);
      lock.unlock();
      const auto deadline = std::chrono::steady_clock::now() + kSpinBeforeSleep;
      while (!state->posted.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      lock.lock();
    }
    state->available.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
    if (state->tasks.empty()) return;
    Task task = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

}  // namespace zol
