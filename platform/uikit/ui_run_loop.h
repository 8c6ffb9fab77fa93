#pragma once
// The main run loop of the UIKit model: the main queue that animations, display links
// and deferred UIKit work post to. Process-wide like the main thread itself.
// Main thread only. UIApplication installs the environment's main queue; tests
// install their manual queue with an Installation.

#include <memory>

#include "platform/dispatch.h"

namespace zol {

class UIRunLoop {
 public:
  // The installed main queue, or null when none is (animations then end at once).
  static TaskRunner* main();

  // Installs `queue` while alive and restores the previous one afterwards.
  class Installation {
   public:
    explicit Installation(std::shared_ptr<TaskRunner> queue);
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

   private:
    std::shared_ptr<TaskRunner> previous_;
  };

 private:
  static std::shared_ptr<TaskRunner>& slot();
};

}  // namespace zol
