/*
 * Decides whether a new request may go out, from the outcome of the last one and the time since.
 * Recording an outcome updates the count, time and jitter together under one mutex, and later
 * checks derive the wait from them.
 */
#include "messaging/installations/request_pacing.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zol::messaging {
namespace {

constexpr double kUnrecoverableWaitSeconds = 24 * 60 * 60;
constexpr double kMaximumRecoverableWaitSeconds = 30 * 60;

double randomJitter() {
  // One generator per thread, so instances on different threads share no random state.
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 0.999)(generator);
}

}  // namespace

RequestPacing::RequestPacing(const Clock& clock, std::function<double()> jitter)
    : clock_(clock), jitter_(jitter ? std::move(jitter) : randomJitter) {}

bool RequestPacing::requestAllowed() const {
  std::lock_guard lock(mutex_);
  if (!lastOutcome_) return true;
  return clock_.now() - lastTime_ >= waitLocked();
}

void RequestPacing::recordSuccess() { record(Outcome::Success); }

void RequestPacing::recordFailure(std::optional<long> httpStatus) {
  // These outcomes leave the earlier wait and count untouched.
  if (!httpStatus || *httpStatus == 401 || *httpStatus == 404) return;
  record(*httpStatus == 400 || *httpStatus == 403 ? Outcome::UnrecoverableFailure : Outcome::RecoverableFailure);
}

void RequestPacing::record(Outcome outcome) {
  std::lock_guard lock(mutex_);
  // Only an unbroken run of one outcome counts up: 500, 500, 400, 500 gives 1, 2, 1, 1.
  count_ = lastOutcome_ == outcome ? count_ + 1 : 1;
  lastOutcome_ = outcome;
  lastTime_ = clock_.now();
  // Drawn once per event so that repeated checks see the same wait.
  lastJitter_ = jitter_();
}

Duration RequestPacing::currentWait() const {
  std::lock_guard lock(mutex_);
  return waitLocked();
}

// The caller must hold mutex_.
Duration RequestPacing::waitLocked() const {
  if (!lastOutcome_) return Duration::zero();
  double seconds = 0;
  switch (*lastOutcome_) {
    case Outcome::Success:
      seconds = 0;
      break;
    case Outcome::UnrecoverableFailure:
      seconds = kUnrecoverableWaitSeconds;
      break;
    case Outcome::RecoverableFailure:
      // With jitter 0.5, the first failure waits 2.5 seconds and the second 4.5; the eleventh
      // would reach 2048.5 and is held to 1800. Limiting the exponent to 30 keeps the power small
      // without changing the result.
      seconds = std::min(std::pow(2.0, std::min(count_, 30)) + lastJitter_, kMaximumRecoverableWaitSeconds);
      break;
  }
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

}  // namespace zol::messaging
