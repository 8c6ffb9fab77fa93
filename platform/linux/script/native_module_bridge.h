#pragma once
// NativeModules.<Name>: finds a module by name (the capability provider's table,
// then the class registry, then older-style view registrations), creates and
// attaches it once, reads its constants once and binds one JS function per
// operation. Calls are validated here and run on the module's queue.
// JS thread only, apart from invalidateAll (main thread, at shutdown).

#include <JavaScriptCore/JavaScript.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/script/argument_validation.h"
#include "platform/script/native_module.h"
#include "platform/script/task_batcher.h"

namespace zol::jsc {

class JscRuntime;

class NativeModuleBridge {
 public:
  explicit NativeModuleBridge(JscRuntime& runtime) : runtime_(runtime) {}
  NativeModuleBridge(const NativeModuleBridge&) = delete;
  NativeModuleBridge& operator=(const NativeModuleBridge&) = delete;

  // The module object, or undefined (logged) for a name nobody offers.
  JSValueRef require(const std::string& name);
  // Each created module's invalidate() is posted to its queue; once.
  void invalidateAll();
  // Hands the calls made so far to their modules' queues. A JS task's first call to a
  // queue goes at once; the ones after it wait until the runtime calls this, at the end
  // of each JS task and before it waits for another queue, or until kCallsPerHandOff of
  // them wait for one queue, or until a call comes once the oldest has waited
  // TaskBatcher::kLongestHold.
  void flushCalls();

  static constexpr std::size_t kCallsPerHandOff = 64;

 private:
  // One operation as bound to its script function; shared with the calls in flight.
  struct Binding {
    std::shared_ptr<NativeModule> module;
    const Operation& operation;
    std::string description;  // "Module.operation"
  };
  // A call as the script made it: the ids the prelude gave it and its own arguments.
  struct ScriptCall {
    std::uint64_t id;
    std::uint32_t functionBits;
    std::size_t count;
    const JSValueRef* arguments;
    bool isFunction(std::size_t index, JSContextRef context) const;
  };

  // A call waiting for its module's queue.
  struct QueuedCall {
    std::shared_ptr<const Binding> binding;
    Invocation invocation;
  };
  using CallBatcher = ItemBatcher<QueuedCall>;

  // One module queue as the JS thread sees it. Calls wait in `staged` until they are
  // handed over together: one by one, each cost a lock and the transfer of the list
  // between the two threads' caches while the queue's thread was taking calls out.
  struct Lane {
    std::shared_ptr<CallBatcher> batcher;
    std::vector<QueuedCall> staged;
    bool listed = false;  // in lanesWithCalls_: this task has called the queue already
    TimePoint firstStagedAt;
  };

  struct Record {
    std::string name;
    std::shared_ptr<NativeModule> module;
    std::shared_ptr<TaskRunner> queue;
    Lane* lane = nullptr;
    bool onMainQueue = false;
  };

  std::shared_ptr<NativeModule> findModule(const std::string& name, bool& setUpOnMain);
  JSValueRef bindModule(Record& record);
  JSValueRef bindViewCommands(const std::string& name);
  std::shared_ptr<TaskRunner> queueFor(NativeModule& module);
  Lane& laneFor(const std::shared_ptr<TaskRunner>& queue);
  void stage(Lane& lane, QueuedCall call);
  JSValueRef call(const Record& record, const std::shared_ptr<const Binding>& binding, JSContextRef context,
                  const ScriptCall& call, JSValueRef* exception);
  JSValueRef fail(const std::shared_ptr<const Binding>& binding, JSContextRef context, const ScriptCall& call,
                  JSValueRef* exception, const std::string& message);

  JscRuntime& runtime_;
  std::mutex mutex_;  // guards records_ against invalidateAll
  std::vector<std::unique_ptr<Record>> records_;
  std::map<TaskRunner*, std::unique_ptr<Lane>> lanes_;
  std::vector<Lane*> lanesWithCalls_;  // lanes that may hold staged calls
  std::vector<ScriptArgument> scratch_;  // argument lists reuse its storage
  bool invalidated_ = false;
};

}  // namespace zol::jsc
