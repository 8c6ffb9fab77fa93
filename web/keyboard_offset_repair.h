#pragma once
// The keyboard timer shared by every web content view: when a keyboard is about to
// hide, each view schedules the repair of its page offset with zero delay on the main
// queue; when a keyboard is about to show, every repair still pending is cancelled.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/dispatch.h"

namespace zol::web {

class KeyboardOffsetRepair {
 public:
  static KeyboardOffsetRepair& shared();

  void schedule(const std::shared_ptr<TaskRunner>& mainQueue, Task repair);
  void cancelPending();
  bool hasPending() const;

 private:
  KeyboardOffsetRepair() = default;
  struct Pending {
    std::weak_ptr<TaskRunner> queue;
    Clock::TimerId timer = 0;
    std::shared_ptr<bool> cancelled;
  };
  std::vector<Pending> pending_;
};

}  // namespace zol::web
