#pragma once
// The main queue: tasks run in posting order on the thread that iterates the given
// GMainContext (the thread that created the queue). post() is thread-safe; a task
// posted while no loop runs waits for the next iteration. Tasks still queued when
// the context goes away are dropped.

#include <glib.h>

#include <memory>
#include <thread>

#include "platform/dispatch.h"

namespace zol {

class GLibMainQueue final : public TaskRunner {
 public:
  // Takes a reference on `context`. Call on the thread that will run its loop.
  GLibMainQueue(GMainContext* context, std::shared_ptr<Clock> clock);
  ~GLibMainQueue() override;

  std::string_view name() const override { return "main"; }
  void post(Task task) override;
  bool runsTasksOnCurrentThread() const override { return std::this_thread::get_id() == thread_; }

 private:
  struct State;
  static gboolean runBatch(gpointer data);

  std::shared_ptr<State> state_;
  std::thread::id thread_;
};

}  // namespace zol
