/*
 * Chains queued operations so that one starts only after the previous one has called its callback:
 * enqueue() sets running_ and posts startNext(), and finished() either posts the next start or
 * clears running_.
 */
#include "storage/serial_operations.h"

#include <atomic>

#include "platform/log.h"

namespace zol::storage {

void SerialOperations::enqueue(Operation operation) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(operation));
    if (running_) return;
    running_ = true;
  }
  queue_->post([self = shared_from_this()] { self->startNext(); });
}

void SerialOperations::startNext() {
  Operation next;
  {
    std::lock_guard lock(mutex_);
    // waiting_ is not empty here: startNext() is posted only while an operation is queued, and
    // nothing else removes one.
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  auto called = std::make_shared<std::atomic<bool>>(false);
  next([self = shared_from_this(), called] {
    if (called->exchange(true)) return log::error("SerialOperations", "an operation finished twice");
    self->finished();
  });
}

void SerialOperations::finished() {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      running_ = false;
      return;
    }
  }
  queue_->post([self = shared_from_this()] { self->startNext(); });
}

}  // namespace zol::storage
