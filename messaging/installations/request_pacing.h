#pragma once
// How long the installation client waits before asking the service again after a
// failure: nothing after a success, a day after an unrecoverable answer (400, 403),
// 2^n seconds plus up to a second of jitter after the n-th recoverable failure in a
// row, at most 1800 s. 401, 404 and failures without an HTTP status change nothing.
// Times come from the platform clock. Thread-safe.

#include <functional>
#include <mutex>
#include <optional>

#include "platform/dispatch.h"

namespace zol::messaging {

class RequestPacing {
 public:
  enum class Outcome { Success, RecoverableFailure, UnrecoverableFailure };

  // `jitter` returns a value in [0, 1); random by default.
  explicit RequestPacing(const Clock& clock, std::function<double()> jitter = {});

  bool requestAllowed() const;
  void recordSuccess();
  // With the answer's HTTP status, or none for a failure that had no answer.
  void recordFailure(std::optional<long> httpStatus);
  // The wait after the last event (zero when there is none).
  Duration currentWait() const;

 private:
  void record(Outcome outcome);
  Duration waitLocked() const;

  const Clock& clock_;
  std::function<double()> jitter_;
  mutable std::mutex mutex_;
  std::optional<Outcome> lastOutcome_;
  TimePoint lastTime_{};
  int count_ = 0;
  double lastJitter_ = 0;
};

}  // namespace zol::messaging
