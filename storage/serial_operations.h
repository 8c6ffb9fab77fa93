#pragma once
// Operations of one module instance, run one at a time in the order issued, where an
// operation may finish later than it returns (while a prompt waits, the next one
// waits too, as a blocked serial queue would). Thread-safe; each operation starts on
// `queue` and must call its `done` exactly once, from any thread.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch.h"

namespace zol::storage {

class SerialOperations : public std::enable_shared_from_this<SerialOperations> {
 public:
  using Done = std::function<void()>;
  using Operation = std::function<void(Done done)>;

  explicit SerialOperations(std::shared_ptr<TaskRunner> queue) : queue_(std::move(queue)) {}

  void enqueue(Operation operation);

 private:
  void startNext();
  void finished();

  std::shared_ptr<TaskRunner> queue_;
  std::mutex mutex_;
  std::deque<Operation> waiting_;
  bool running_ = false;
};

}  // namespace zol::storage
