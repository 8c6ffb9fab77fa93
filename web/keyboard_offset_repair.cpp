#include "web/keyboard_offset_repair.h"

#include <algorithm>

namespace zol::web {

KeyboardOffsetRepair& KeyboardOffsetRepair::shared() {
  static KeyboardOffsetRepair repair;
  return repair;
}

void KeyboardOffsetRepair::schedule(const std::shared_ptr<TaskRunner>& mainQueue, Task repair) {
  // Every pending repair is kept, not only the latest: a show must cancel all of them,
  // or an earlier view's repair would move its page under the keyboard.
  auto cancelled = std::make_shared<bool>(false);
  Pending pending{mainQueue, 0, cancelled};
  pending.timer = mainQueue->postDelayed(
      [cancelled, repair = std::move(repair)] {
        if (*cancelled) return;
        *cancelled = true;
        repair();
      },
      Duration::zero());
  std::erase_if(pending_, [](const Pending& entry) { return *entry.cancelled; });
  pending_.push_back(std::move(pending));
}

void KeyboardOffsetRepair::cancelPending() {
  for (auto& entry : pending_) {
    *entry.cancelled = true;
    if (auto queue = entry.queue.lock()) queue->cancelDelayed(entry.timer);
  }
  pending_.clear();
}

bool KeyboardOffsetRepair::hasPending() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const Pending& entry) { return !*entry.cancelled; });
}

}  // namespace zol::web
