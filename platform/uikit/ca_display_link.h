#pragma once
// CADisplayLink: calls its target once per display frame (60 per second of the
// platform clock) on the main queue of UIRunLoop::main(). Main thread only.
// The target is never called after invalidate() or once the link is destroyed.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/dispatch.h"

namespace zol {

class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
 public:
  static constexpr Duration kFrameInterval = std::chrono::nanoseconds(16'666'667);
  using Target = std::function<void(CADisplayLink&)>;

  static std::shared_ptr<CADisplayLink> create(Target target);
  ~CADisplayLink();
  CADisplayLink(const CADisplayLink&) = delete;
  CADisplayLink& operator=(const CADisplayLink&) = delete;

  // addToRunLoop:forMode: on the main run loop; frames start one interval from now.
  void addToMainRunLoop();
  bool isPaused() const { return paused_; }
  void setPaused(bool paused) { paused_ = paused; }
  void invalidate();
  bool isValid() const { return valid_; }
  // Time of the frame being delivered.
  TimePoint timestamp() const { return timestamp_; }

 private:
  explicit CADisplayLink(Target target) : target_(std::move(target)) {}
  void scheduleFrame();
  void frame();

  Target target_;
  bool paused_ = false;
  bool valid_ = true;
  bool scheduled_ = false;
  Clock::TimerId timer_ = 0;
  std::weak_ptr<TaskRunner> queue_;
  TimePoint timestamp_{};
};

}  // namespace zol
