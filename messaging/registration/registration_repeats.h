#pragma once
// How often a token request answered "PHONE_REGISTRATION_ERROR" is repeated: after 1,
// 2, 4 ... seconds (2^n for the n-th repeat of the process), at most 10 times in the
// life of the process. Thread-safe.

#include <chrono>
#include <mutex>
#include <optional>

namespace zol::messaging {

class RegistrationRepeats {
 public:
  static constexpr int kLimit = 10;

  // The delay before the next repeat, or none when they are used up.
  std::optional<std::chrono::seconds> next() {
    std::lock_guard lock(mutex_);
    if (used_ >= kLimit) return std::nullopt;
    return std::chrono::seconds(1LL << used_++);
  }
  int used() const {
    std::lock_guard lock(mutex_);
    return used_;
  }

 private:
  mutable std::mutex mutex_;
  int used_ = 0;
};

}  // namespace zol::messaging
