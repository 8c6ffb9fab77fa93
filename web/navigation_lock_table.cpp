/*
 * Hands out identifiers for stored continuations and trades each one for a single call when its
 * answer arrives.
 */
#include "web/navigation_lock_table.h"

namespace zol::web {

NavigationLockTable& NavigationLockTable::shared() {
  static NavigationLockTable table;
  return table;
}

std::int32_t NavigationLockTable::registerContinuation(Continuation continuation) {
  std::lock_guard lock(mutex_);
  std::int32_t identifier = nextIdentifier_;
  // Wraps like the 32-bit counter it is, skipping identifiers still pending.
  do {
    // 2147483647 is followed by -2147483648 without signed overflow. The loop leaves a free
    // identifier for the next registration.
    nextIdentifier_ = nextIdentifier_ == INT32_MAX ? INT32_MIN : nextIdentifier_ + 1;
  } while (entries_.count(nextIdentifier_) != 0);
  entries_.emplace(identifier, std::move(continuation));
  return identifier;
}

bool NavigationLockTable::answer(std::int32_t lockIdentifier, bool allow) {
  Continuation continuation;
  {
    std::lock_guard lock(mutex_);
    auto entry = entries_.find(lockIdentifier);
    if (entry == entries_.end()) return false;
    continuation = std::move(entry->second);
    // Erased before the call, so a second answer to the same identifier finds nothing and returns
    // false.
    entries_.erase(entry);
  }
  continuation(allow);
  return true;
}

std::size_t NavigationLockTable::pendingCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace zol::web
