#pragma once
// The script application's background handler: background messages wait for it to be
// announced (announceBackgroundHandler) for up to kBackgroundHandlerWait on the
// platform clock; a message still waiting then is given up with a log line. Once
// announced, the flag stays set for the process and later messages go out at once.
//
// Thread-safe. `deliver` runs on the main queue, exactly once per message that is
// not given up, in arrival order.

#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/dispatch.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr Duration kBackgroundHandlerWait = std::chrono::seconds(25);

class BackgroundHandlerGate {
 public:
  using Deliver = std::function<void(Value record)>;

  BackgroundHandlerGate(std::shared_ptr<TaskRunner> mainQueue, Deliver deliver);
  ~BackgroundHandlerGate();
  BackgroundHandlerGate(const BackgroundHandlerGate&) = delete;
  BackgroundHandlerGate& operator=(const BackgroundHandlerGate&) = delete;

  void announce();
  bool isAnnounced() const;
  // Delivers `record` once the handler is announced, or gives it up.
  void pass(Value record);
  std::size_t waitingCount() const;

 private:
  struct Waiting {
    std::uint64_t id;
    Value record;
    Clock::TimerId timer;
  };
  void giveUp(std::uint64_t id);

  std::shared_ptr<TaskRunner> mainQueue_;
  Deliver deliver_;
  // Lets timers and posts that outlive the gate find it gone.
  std::shared_ptr<BackgroundHandlerGate*> self_;

  mutable std::mutex mutex_;
  bool announced_ = false;
  std::list<Waiting> waiting_;
  std::uint64_t nextId_ = 1;
};

}  // namespace zol::messaging
