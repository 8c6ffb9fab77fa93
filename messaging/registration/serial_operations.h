#pragma once
// Asynchronous operations run one at a time, in the order queued: the next starts once
// the running one says it has finished. Queue-only: call from the runner given, where
// every operation also starts.

#include <deque>
#include <functional>
#include <memory>

#include "platform/dispatch.h"

namespace zol::messaging {

class SerialOperations : public std::enable_shared_from_this<SerialOperations> {
 public:
  // An operation calls `finished` exactly once, from any thread.
  using Operation = std::function<void(std::function<void()> finished)>;

  explicit SerialOperations(std::shared_ptr<TaskRunner> queue) : queue_(std::move(queue)) {}

  void enqueue(Operation operation);
  std::size_t pending() const { return waiting_.size() + (running_ ? 1 : 0); }

 private:
  void startNext();

  std::shared_ptr<TaskRunner> queue_;
  std::deque<Operation> waiting_;
  bool running_ = false;
};

}  // namespace zol::messaging
