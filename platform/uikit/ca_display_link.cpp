/*
 * Produces frames from a chain of single delayed tasks: frame() calls the target and then
 * schedules the next task, until invalidate() or destruction cancels it. Tasks hold the link
 * weakly, so a pending frame does not keep it alive.
 */
#include "platform/uikit/ca_display_link.h"

#include "platform/uikit/ui_run_loop.h"

namespace zol {

std::shared_ptr<CADisplayLink> CADisplayLink::create(Target target) {
  return std::shared_ptr<CADisplayLink>(new CADisplayLink(std::move(target)));
}

CADisplayLink::~CADisplayLink() {
  if (auto queue = queue_.lock(); queue && scheduled_) queue->cancelDelayed(timer_);
}

void CADisplayLink::addToMainRunLoop() {
  if (!valid_ || scheduled_) return;
  TaskRunner* main = UIRunLoop::main();
  if (!main) return;
  queue_ = main->weak_from_this();
  scheduleFrame();
}

void CADisplayLink::invalidate() {
  valid_ = false;
  if (auto queue = queue_.lock(); queue && scheduled_) queue->cancelDelayed(timer_);
  scheduled_ = false;
  target_ = nullptr;
}

void CADisplayLink::scheduleFrame() {
  auto queue = queue_.lock();
  if (!queue) return;
  std::weak_ptr<CADisplayLink> weak = weak_from_this();
  scheduled_ = true;
  timer_ = queue->postDelayed(
      [weak] {
        if (auto self = weak.lock()) self->frame();
      },
      kFrameInterval);
}

void CADisplayLink::frame() {
  scheduled_ = false;
  if (!valid_) return;
  auto queue = queue_.lock();
  if (!queue) return;
  timestamp_ = queue->clock().now();
  // Keeps the link alive if the target drops the last outside reference, since valid_ is read
  // afterwards.
  auto self = shared_from_this();
  if (!paused_ && target_) {
    auto target = target_;  // the target may invalidate the link
    target(*this);
  }
  // A paused link keeps scheduling, so clearing the pause needs no restart.
  if (valid_) scheduleFrame();
}

}  // namespace zol
