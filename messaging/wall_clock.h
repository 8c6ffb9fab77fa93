#pragma once
// Wall-clock time (dates stored with records, "seconds since 1970") that moves with the
// platform clock, so tests that advance the clock age stored dates too. Starts at the
// system's time when made. Thread-safe.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/dispatch.h"

namespace zol::messaging {

using WallTime = std::chrono::system_clock::time_point;

class WallClock {
 public:
  explicit WallClock(std::shared_ptr<Clock> clock)
      : clock_(std::move(clock)), wallOrigin_(std::chrono::system_clock::now()), clockOrigin_(clock_->now()) {}

  WallTime now() const {
    return wallOrigin_ + std::chrono::duration_cast<WallTime::duration>(clock_->now() - clockOrigin_);
  }
  std::int64_t millisecondsSince1970() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
  }

 private:
  std::shared_ptr<Clock> clock_;
  WallTime wallOrigin_;
  TimePoint clockOrigin_;
};

}  // namespace zol::messaging
