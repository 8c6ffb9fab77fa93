/*
 * Ties the main loop, the shared workers and the serial queues to one clock and one GLib context.
 * Main queue tasks run while runMainLoop iterates that context; the other queues run on their own
 * threads. quitMainLoop passes its status to runMainLoop through QuitState, whose mutex is needed
 * because the two may be on different threads.
 */
#include "platform/linux/dispatch/glib_dispatch.h"

#include <algorithm>
#include <cassert>

#include "platform/linux/dispatch/glib_main_queue.h"
#include "platform/linux/dispatch/steady_clock.h"
#include "platform/linux/dispatch/worker_queue.h"

namespace zol {

std::unique_ptr<Dispatch> Dispatch::createGLib() { return std::make_unique<GLibDispatch>(); }

GLibDispatch::GLibDispatch()
    : context_(g_main_context_ref_thread_default()),
      quit_(std::make_shared<QuitState>()),
      clock_(std::make_shared<SteadyClock>()),
      main_(std::make_shared<GLibMainQueue>(context_, clock_)),
      global_(std::make_shared<WorkerQueue>("global", clock_, kGlobalWorkerCount)) {
  quit_->loop = g_main_loop_new(context_, FALSE);
}

GLibDispatch::~GLibDispatch() {
  {
    std::lock_guard lock(quit_->mutex);
    g_main_loop_unref(quit_->loop);
    // A quit source still attached to the context can run after this; the null tells its callback
    // that there is no loop left to stop.
    quit_->loop = nullptr;
  }
  g_main_context_unref(context_);
}

std::shared_ptr<TaskRunner> GLibDispatch::globalQueue() const { return global_; }

std::shared_ptr<TaskRunner> GLibDispatch::createSerialQueue(std::string name) {
  auto queue = std::make_shared<WorkerQueue>(std::move(name), clock_, 1);
  std::lock_guard lock(queuesMutex_);
  // Dropping expired entries on each creation keeps the list from growing with every short-lived
  // queue.
  std::erase_if(serialQueues_, [](const auto& weak) { return weak.expired(); });
  serialQueues_.push_back(queue);
  return queue;
}

void GLibDispatch::stopWorkers() {
  // Strong references are collected first so that the queues are stopped without the lock: a task
  // finishing meanwhile may call createSerialQueue, which takes the same mutex.
  std::vector<std::shared_ptr<WorkerQueue>> queues;
  {
    std::lock_guard lock(queuesMutex_);
    for (const auto& weak : serialQueues_)
      if (auto queue = weak.lock()) queues.push_back(std::move(queue));
  }
  // In creation order: the oldest queues (the script thread, the stores) finish first.
  for (const auto& queue : queues) queue->stop();
  global_->stop();
}

int GLibDispatch::runMainLoop() {
  assert(main_->runsTasksOnCurrentThread());
  g_main_loop_run(quit_->loop);
  std::lock_guard lock(quit_->mutex);
  return quit_->status;
}

void GLibDispatch::quitMainLoop(int status) {
  {
    std::lock_guard lock(quit_->mutex);
    quit_->status = status;
    if (quit_->pending) return;
    quit_->pending = true;
  }
  // g_main_loop_run forgets a quit requested before it starts, so the quit waits in
  // the context as an idle source and stops the loop on its next iteration.
  GSource* source = g_idle_source_new();
  // Ranks above the main queue's G_PRIORITY_DEFAULT, so when both sources are ready the quit is
  // dispatched before the queued tasks.
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto& state = **static_cast<std::shared_ptr<QuitState>*>(data);
        std::lock_guard lock(state.mutex);
        state.pending = false;
        if (state.loop) g_main_loop_quit(state.loop);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<QuitState>(quit_),
      [](gpointer data) { delete static_cast<std::shared_ptr<QuitState>*>(data); });
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace zol
