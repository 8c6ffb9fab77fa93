#pragma once
// ServiceEventEmitter: the messaging layer's event channel to the script application.
// It counts listeners per event name and queues every event it cannot deliver yet
// (no runtime, not ready, or nobody listening to that name); queued events go out when
// the script application marks itself ready or adds a listener for their name. Events
// reach the script application with kEventPrefix in front of their name.
//
// An event sent again during a flush or replay while it still cannot be delivered is
// queued anew and then removed with every queued entry equal to it, so it leaves the
// queue undelivered; identical queued events are delivered once.
//
// Thread-safe: one lock is held across a whole send, flush, replay or count change;
// the queue has a lock of its own. The sink is called under the channel's lock and
// must not call back into the channel.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kEventPrefix = "zol_";

class ServiceEventEmitter {
 public:
  // Hands a prefixed event name and its body (null when absent) to the script runtime.
  using Sink = std::function<void(std::string name, Value body)>;

  struct QueuedEvent {
    std::string name;
    Value body;
    friend bool operator==(const QueuedEvent&, const QueuedEvent&) = default;
  };

  // The one channel of the process.
  static ServiceEventEmitter& shared();

  // The runtime instance that created the configuration module; an empty sink is none.
  void setSink(Sink sink);
  void send(std::string name, Value body);
  void markReady(bool ready);
  void addListener(const std::string& name);
  void removeListener(const std::string& name, bool all);
  // The runtime went away: not ready, nothing queued, no listeners, no sink.
  void reset();

  // {"listeners": total, "queued": queue length, "events": {name: count}}
  Value listenerSummary() const;
  std::vector<QueuedEvent> queuedEvents() const;

 private:
  void sendLocked(const QueuedEvent& event);
  void redeliverLocked(const std::function<bool(const QueuedEvent&)>& selects);
  std::vector<QueuedEvent> queueSnapshot() const;
  bool isQueued(const QueuedEvent& event) const;
  void removeFromQueue(const QueuedEvent& event);

  mutable std::mutex channelMutex_;
  Sink sink_;
  bool ready_ = false;
  int totalListeners_ = 0;
  std::map<std::string, int> listeners_;

  mutable std::mutex queueMutex_;
  std::vector<QueuedEvent> queue_;
};

}  // namespace zol::messaging
