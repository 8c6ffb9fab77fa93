#pragma once
// Dispatch on real threads: the main queue on the thread-default GMainContext of the
// creating thread, one worker thread per serial queue, two shared workers for the
// global queue, and the steady clock's timer thread.

#include <glib.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch.h"

namespace zol {

class WorkerQueue;

class GLibDispatch final : public Dispatch {
 public:
  static constexpr int kGlobalWorkerCount = 2;

  GLibDispatch();
  ~GLibDispatch() override;
  GLibDispatch(const GLibDispatch&) = delete;
  GLibDispatch& operator=(const GLibDispatch&) = delete;

  std::shared_ptr<Clock> clock() const override { return clock_; }
  std::shared_ptr<TaskRunner> mainQueue() const override { return main_; }
  std::shared_ptr<TaskRunner> createSerialQueue(std::string name) override;
  std::shared_ptr<TaskRunner> globalQueue() const override;

  int runMainLoop() override;
  // Any thread. Before runMainLoop, the next run returns at once with `status`. Several
  // quits before the loop gets to them stop one run, with the last status.
  void quitMainLoop(int status) override;

  // Main thread, once the main loop has ended: every serial queue and the global queue
  // take no more tasks, finish those already queued, and their threads end.
  // Process-wide owners (the messaging layer, the stores) keep queues beyond the
  // environment they read; after this none of their work can reach it.
  void stopWorkers();

 private:
  // Shared with the pending quit source, which may outlive this object in the context.
  struct QuitState {
    std::mutex mutex;
    int status = 0;
    bool pending = false;
    GMainLoop* loop = nullptr;
  };

  GMainContext* context_;
  std::shared_ptr<QuitState> quit_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<TaskRunner> main_;
  std::shared_ptr<WorkerQueue> global_;
  std::mutex queuesMutex_;
  // Held weakly: a queue ends with its last owner, and stopWorkers only reaches those left.
  std::vector<std::weak_ptr<WorkerQueue>> serialQueues_;
};

}  // namespace zol
