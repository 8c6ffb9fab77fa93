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

  struct Record {
    std::string name;
    std::shared_ptr<NativeModule> module;
    std::shared_ptr<TaskRunner> queue;
    std::shared_ptr<CallBatcher> batcher;
    bool onMainQueue = false;
  };

  std::shared_ptr<NativeModule> findModule(const std::string& name, bool& setUpOnMain);
  JSValueRef bindModule(Record& record);
  JSValueRef bindViewCommands(const std::string& name);
  std::shared_ptr<TaskRunner> queueFor(NativeModule& module);
  std::shared_ptr<CallBatcher> batcherFor(const std::shared_ptr<TaskRunner>& queue);
  JSValueRef call(const Record& record, const std::shared_ptr<const Binding>& binding, JSContextRef context,
                  const ScriptCall& call, JSValueRef* exception);
  JSValueRef fail(const std::shared_ptr<const Binding>& binding, JSContextRef context, const ScriptCall& call,
                  JSValueRef* exception, const std::string& message);

  JscRuntime& runtime_;
  std::mutex mutex_;  // guards records_ against invalidateAll
  std::vector<std::unique_ptr<Record>> records_;
  std::map<TaskRunner*, std::shared_ptr<CallBatcher>> batchers_;
  std::vector<ScriptArgument> scratch_;  // argument lists reuse its storage
  bool invalidated_ = false;
};

}  // namespace zol::jsc
