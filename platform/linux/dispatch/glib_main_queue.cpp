#include "platform/linux/dispatch/glib_main_queue.h"

#include <deque>
#include <mutex>

namespace zol {

// One idle source at a time drains the queue, which keeps tasks in posting order
// whatever GLib does with sources of equal priority.
struct GLibMainQueue::State {
  GMainContext* context = nullptr;
  std::mutex mutex;
  std::deque<Task> tasks;
  bool sourcePending = false;
  bool closed = false;
};

GLibMainQueue::GLibMainQueue(GMainContext* context, std::shared_ptr<Clock> clock)
    : TaskRunner(std::move(clock)), state_(std::make_shared<State>()), thread_(std::this_thread::get_id()) {
  state_->context = g_main_context_ref(context);
}

GLibMainQueue::~GLibMainQueue() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->tasks);
  }
  g_main_context_unref(state_->context);
}

void GLibMainQueue::post(Task task) {
  if (!task) return;
  bool attach = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return;
    state_->tasks.push_back(std::move(task));
    attach = !state_->sourcePending;
    state_->sourcePending = true;
  }
  if (!attach) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_name(source, "zol main queue");
  auto* keep = new std::shared_ptr<State>(state_);
  g_source_set_callback(source, &GLibMainQueue::runBatch, keep,
                        [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  // Attaching wakes the context's loop when it sleeps on another thread.
  g_source_attach(source, state_->context);
  g_source_unref(source);
}

gboolean GLibMainQueue::runBatch(gpointer data) {
  auto& state = *static_cast<std::shared_ptr<State>*>(data);
  std::deque<Task> batch;
  {
    std::lock_guard lock(state->mutex);
    batch.swap(state->tasks);
    state->sourcePending = false;
  }
  // Tasks posted by this batch get a fresh source and run on the next iteration,
  // so a task that keeps re-posting cannot starve the rest of the loop.
  for (auto& task : batch) {
    {
      std::lock_guard lock(state->mutex);
      if (state->closed) return G_SOURCE_REMOVE;
    }
    task();
    task = nullptr;
  }
  return G_SOURCE_REMOVE;
}

}  // namespace zol
