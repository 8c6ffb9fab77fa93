#include "messaging/registration/serial_operations.h"

namespace zol::messaging {

void SerialOperations::enqueue(Operation operation) {
  waiting_.push_back(std::move(operation));
  if (!running_) startNext();
}

void SerialOperations::startNext() {
  if (waiting_.empty()) return;
  running_ = true;
  Operation operation = std::move(waiting_.front());
  waiting_.pop_front();
  // The next one starts from the queue, never inside the finishing call.
  operation([weakSelf = weak_from_this(), queue = queue_] {
    queue->post([weakSelf] {
      auto self = weakSelf.lock();
      if (!self) return;
      self->running_ = false;
      self->startNext();
    });
  });
}

}  // namespace zol::messaging
