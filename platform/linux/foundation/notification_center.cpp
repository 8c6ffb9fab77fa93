/*
 * Delivers named notifications to registered handlers, either directly in post or through the
 * observer's own task runner. Registration lasts as long as the Observation returned by
 * addObserver, whose destructor removes the entry. Observations and queued deliveries refer to the
 * center through a weak pointer to self_, which expires with the center. The mutex guards the
 * entry list and is not held while handlers run.
 */
#include "platform/foundation/notification_center.h"

#include <algorithm>

namespace zol {

NotificationCenter::Observation::~Observation() {
  if (auto center = center_.lock()) (*center)->remove(id_);
}

// The source is left with an empty weak pointer and id 0, so its destructor removes nothing.
NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    // The observation held so far ends here, before the new one is taken over. Moving an object
    // onto itself would lose its registration, hence the test above.
    if (auto center = center_.lock()) (*center)->remove(id_);
    center_ = std::move(other.center_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

NotificationCenter::NotificationCenter() : self_(std::make_shared<NotificationCenter*>(this)) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Observation NotificationCenter::addObserver(std::string name, Handler handler,
                                                                std::shared_ptr<TaskRunner> runner) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  // The handler is shared so that a delivery can keep it alive even when its entry is removed
  // during the call.
  entries_.push_back(Entry{id, std::move(name), std::make_shared<Handler>(std::move(handler)), std::move(runner)});
  return Observation(self_, id);
}

void NotificationCenter::post(std::string_view name, Value userInfo) {
  // Works on a copy of the matching entries, so handlers may add or remove observers or post again
  // without blocking on the mutex. An observer added during a post does not receive that
  // notification.
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.name == name) matching.push_back(entry);
    }
  }
  if (matching.empty()) return;
  auto notification = std::make_shared<const Notification>(Notification{std::string(name), std::move(userInfo)});
  for (const auto& entry : matching) {
    // Checked again at delivery: an observer removed by an earlier one, or before its
    // runner got to the task, stays quiet.
    auto deliver = [handler = entry.handler, notification, this, id = entry.id, weakSelf = std::weak_ptr(self_)] {
      // Once the weak pointer has expired the center is gone, so `this` is not used.
      auto self = weakSelf.lock();
      if (!self || !isRegistered(id)) return;
      (*handler)(*notification);
    };
    // Without a runner the handler runs on the posting thread, before post returns.
    if (entry.runner) {
      entry.runner->post(std::move(deliver));
    } else {
      deliver();
    }
  }
}

bool NotificationCenter::isRegistered(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
}

// An unknown id is ignored.
void NotificationCenter::remove(std::uint64_t id) {
  // Declared before the locked block so that it is destroyed after the unlock. A captured
  // Observation calls remove again from its destructor and needs the same mutex.
  std::shared_ptr<Handler> released;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& entry) { return entry.id == id; });
    if (found == entries_.end()) return;
    released = std::move(found->handler);
    entries_.erase(found);
  }
  // The handler's captures die outside the lock; they may own other observations.
}

}  // namespace zol
