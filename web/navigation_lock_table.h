#pragma once
// The process-wide table of navigations waiting for the script application's answer.
// Registrations come from the main thread, answers from the module's work queue; one
// mutex guards the counter and the map. Continuations run outside the lock, exactly
// once, on the answering thread (they hop to the main thread themselves).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace zol::web {

class NavigationLockTable {
 public:
  using Continuation = std::function<void(bool allow)>;

  static NavigationLockTable& shared();

  // Stores `continuation` under the next lock identifier (1 for the first).
  std::int32_t registerContinuation(Continuation continuation);
  // Runs and removes the entry; false when there is none (never issued or answered).
  bool answer(std::int32_t lockIdentifier, bool allow);
  std::size_t pendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::int32_t nextIdentifier_ = 1;
  std::map<std::int32_t, Continuation> entries_;
};

}  // namespace zol::web
