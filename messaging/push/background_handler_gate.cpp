/*
 * Holds background messages until the script application's handler is announced, then delivers
 * them on the main queue. Before that, pass() stores each record with a timer, and giveUp() drops
 * it when the timer runs out; announce() cancels the timers and releases what is left in arrival
 * order.
 */
#include "messaging/push/background_handler_gate.h"

#include <vector>

#include "platform/log.h"

namespace zol::messaging {

BackgroundHandlerGate::BackgroundHandlerGate(std::shared_ptr<TaskRunner> mainQueue, Deliver deliver)
    : mainQueue_(std::move(mainQueue)), deliver_(std::move(deliver)), self_(std::make_shared<BackgroundHandlerGate*>(this)) {}

// Queued tasks hold self_ weakly, so after destruction they find it expired or null and deliver
// nothing.
BackgroundHandlerGate::~BackgroundHandlerGate() { *self_ = nullptr; }

void BackgroundHandlerGate::announce() {
  std::vector<Value> released;
  {
    std::lock_guard lock(mutex_);
    announced_ = true;
    for (auto& waiting : waiting_) {
      mainQueue_->cancelDelayed(waiting.timer);
      released.push_back(std::move(waiting.record));
    }
    waiting_.clear();
  }
  for (auto& record : released)
    mainQueue_->post([weak = std::weak_ptr(self_), record = std::move(record)]() mutable {
      if (auto self = weak.lock(); self && *self) (*self)->deliver_(std::move(record));
    });
}

bool BackgroundHandlerGate::isAnnounced() const {
  std::lock_guard lock(mutex_);
  return announced_;
}

void BackgroundHandlerGate::pass(Value record) {
  std::lock_guard lock(mutex_);
  if (announced_) {
    // Posted rather than called, so deliver_ runs without mutex_ held and may call pass() again.
    mainQueue_->post([weak = std::weak_ptr(self_), record = std::move(record)]() mutable {
      if (auto self = weak.lock(); self && *self) (*self)->deliver_(std::move(record));
    });
    return;
  }
  const std::uint64_t id = nextId_++;
  // Scheduled under the lock, so even a timer that fires at once cannot search waiting_ before the
  // record is in it.
  const Clock::TimerId timer = mainQueue_->postDelayed(
      [weak = std::weak_ptr(self_), id] {
        if (auto self = weak.lock(); self && *self) (*self)->giveUp(id);
      },
      kBackgroundHandlerWait);
  waiting_.push_back(Waiting{id, std::move(record), timer});
}

void BackgroundHandlerGate::giveUp(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  // A timer that fired just before announce() cancelled it finds no such id, so nothing is dropped
  // or logged.
  const auto erased = std::erase_if(waiting_, [id](const Waiting& waiting) { return waiting.id == id; });
  if (erased)
    log::warning("Messaging",
                 "a background message waited 25 seconds for the script application's background handler "
                 "(announceBackgroundHandler) and is given up");
}

std::size_t BackgroundHandlerGate::waitingCount() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace zol::messaging
