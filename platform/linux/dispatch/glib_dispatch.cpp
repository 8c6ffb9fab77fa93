#include "platform/linux/dispatch/glib_dispatch.h"

#include <cassert>

#include "platform/linux/dispatch/glib_main_queue.h"
#include "platform/linux/dispatch/steady_clock.h"
#include "platform/linux/dispatch/worker_queue.h"

namespace zol {

std::unique_ptr<Dispatch> Dispatch::createGLib() { return std::make_unique<GLibDispatch>(); }

GLibDispatch::GLibDispatch()
    : context_(g_main_context_ref_thread_default()),
      loop_(g_main_loop_new(context_, FALSE)),
      clock_(std::make_shared<SteadyClock>()),
      main_(std::make_shared<GLibMainQueue>(context_, clock_)),
      global_(std::make_shared<WorkerQueue>("global", clock_, kGlobalWorkerCount)) {}

GLibDispatch::~GLibDispatch() {
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

std::shared_ptr<TaskRunner> GLibDispatch::createSerialQueue(std::string name) {
  return std::make_shared<WorkerQueue>(std::move(name), clock_, 1);
}

int GLibDispatch::runMainLoop() {
  assert(main_->runsTasksOnCurrentThread());
  g_main_loop_run(loop_);
  std::lock_guard lock(mutex_);
  return status_;
}

void GLibDispatch::quitMainLoop(int status) {
  {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  // Quitting from inside the loop lets g_main_loop_run return; a quit requested before
  // the loop starts would be forgotten by g_main_loop_run, so it waits in the context
  // as an idle source and stops the loop on its first iteration.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_callback(
      source,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      g_main_loop_ref(loop_), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace zol
