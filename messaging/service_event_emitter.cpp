/*
 * Decides for each event whether it goes to the sink or into the queue. send() and the replays
 * started by markReady() and addListener() all pass through sendLocked(), which expects
 * channelMutex_ to be held. Where both locks are needed, channelMutex_ is taken first; reversing
 * that order anywhere could deadlock.
 */
#include "messaging/service_event_emitter.h"

#include <algorithm>

namespace zol::messaging {

ServiceEventEmitter& ServiceEventEmitter::shared() {
  static ServiceEventEmitter channel;
  return channel;
}

void ServiceEventEmitter::setSink(Sink sink) {
  std::lock_guard lock(channelMutex_);
  sink_ = std::move(sink);
}

void ServiceEventEmitter::send(std::string name, Value body) {
  std::lock_guard lock(channelMutex_);
  sendLocked(QueuedEvent{std::move(name), std::move(body)});
}

void ServiceEventEmitter::sendLocked(const QueuedEvent& event) {
  // One unmet condition is enough to queue the event. The count for the exact, unprefixed name
  // matters, so a listener for "a" does not release an event "b".
  if (sink_ && ready_ && totalListeners_ > 0 && listeners_.contains(event.name)) {
    sink_(std::string(kEventPrefix) + event.name, event.body);
    return;
  }
  std::lock_guard lock(queueMutex_);
  queue_.push_back(event);
}

std::vector<ServiceEventEmitter::QueuedEvent> ServiceEventEmitter::queueSnapshot() const {
  std::lock_guard lock(queueMutex_);
  return queue_;
}

bool ServiceEventEmitter::isQueued(const QueuedEvent& event) const {
  std::lock_guard lock(queueMutex_);
  return std::find(queue_.begin(), queue_.end(), event) != queue_.end();
}

void ServiceEventEmitter::removeFromQueue(const QueuedEvent& event) {
  std::lock_guard lock(queueMutex_);
  std::erase(queue_, event);
}

void ServiceEventEmitter::redeliverLocked(const std::function<bool(const QueuedEvent&)>& selects) {
  // Walks a copy, because sendLocked() may append to queue_ and removeFromQueue() erases from it
  // during the loop.
  for (const QueuedEvent& event : queueSnapshot()) {
    // An equal entry replayed earlier took this one with it: identical events go out once.
    if (!selects(event) || !isQueued(event)) continue;
    sendLocked(event);
    removeFromQueue(event);
  }
}

void ServiceEventEmitter::markReady(bool ready) {
  std::lock_guard lock(channelMutex_);
  // Set before the replay, since sendLocked() tests it.
  ready_ = ready;
  if (ready) redeliverLocked([](const QueuedEvent&) { return true; });
}

void ServiceEventEmitter::addListener(const std::string& name) {
  std::lock_guard lock(channelMutex_);
  // Both counts rise before the replay, or sendLocked() would still find nobody listening.
  ++totalListeners_;
  ++listeners_[name];
  redeliverLocked([&name](const QueuedEvent& event) { return event.name == name; });
}

void ServiceEventEmitter::removeListener(const std::string& name, bool all) {
  std::lock_guard lock(channelMutex_);
  auto found = listeners_.find(name);
  if (found == listeners_.end()) return;
  // Copied because erasing invalidates the iterator, and the total still needs the number. With a
  // count of 3, removing all takes 3 off the total; removing one takes 1 and leaves 2.
  const int count = found->second;
  if (count < 2 || all)
    listeners_.erase(found);
  else
    --found->second;
  totalListeners_ -= all ? count : 1;
}

void ServiceEventEmitter::reset() {
  std::lock_guard lock(channelMutex_);
  sink_ = nullptr;
  ready_ = false;
  listeners_.clear();
  totalListeners_ = 0;
  std::lock_guard queueLock(queueMutex_);
  queue_.clear();
}

Value ServiceEventEmitter::listenerSummary() const {
  std::lock_guard lock(channelMutex_);
  Value events = Value::object();
  for (const auto& [name, count] : listeners_) events[name] = count;
  std::lock_guard queueLock(queueMutex_);
  return Value{{"listeners", totalListeners_}, {"queued", queue_.size()}, {"events", std::move(events)}};
}

std::vector<ServiceEventEmitter::QueuedEvent> ServiceEventEmitter::queuedEvents() const { return queueSnapshot(); }

}  // namespace zol::messaging
