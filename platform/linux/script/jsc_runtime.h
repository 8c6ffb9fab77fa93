#pragma once

#include <condition_variable>
#include <mutex>
// The script runtime on JavaScriptCore. One JS thread (the serial queue "js") owns
// the context; everything that touches JS runs there. Other threads reach it through
// postJs(), which batches and drops work once the runtime has shut down.
// Created and shut down on the main thread.

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/script/native_function.h"
#include "platform/script/capability_provider.h"
#include "platform/script/mounting_manager.h"
#include "platform/script/task_batcher.h"
#include "platform/script_runtime.h"

namespace zol::jsc {

class NativeModuleBridge;
class PreparedValue;
class ViewLayer;

inline constexpr int kRootTag = 1;

class JscRuntime final : public ScriptRuntime,
                         public ModuleContext,
                         public std::enable_shared_from_this<JscRuntime>,
                         public CompletionCallback::Receiver,
                         public PendingResult::Receiver {
 public:
  JscRuntime(Environment& environment, ScriptRuntimeOptions options, std::shared_ptr<CapabilityProviding> provider);
  ~JscRuntime() override;

  // Main thread: builds the root container for the window.
  std::shared_ptr<UIViewController> makeRootViewController();
  // Posts the start to the JS thread: prelude, bundle, then the factory of `moduleName`.
  void start(std::optional<std::filesystem::path> source, std::string moduleName, std::optional<Value> launchOptions);

  // ScriptRuntime
  ModuleContext& moduleContext() override { return *this; }
  void evaluate(std::string source, std::function<void(Expected<Value>)> done) override;
  void shutdown() override;

  // ModuleContext
  Environment& environment() override { return environment_; }
  void emitDeviceEvent(std::string name, Value body) override;
  void installHostObject(std::string objectName, std::vector<std::pair<std::string, HostFunction>> functions) override;
  ComponentView* componentForTag(int tag) override;

  // --- for the bridges, JS thread unless said otherwise ---
  JSGlobalContextRef context() const { return context_; }
  JSObjectRef makeFunction(NativeCallback callback) { return functions_.make(context_, std::move(callback)); }
  // The script keeps each native call's promise and function arguments under ids that
  // the prelude hands out with the call; answers find them by id.
  // The PendingResult that settles the script's promise `id` (from any thread, delivered here).
  PendingResult settlerFor(std::uint64_t id, std::shared_ptr<const std::string> description);
  PendingResult settlerFor(std::uint64_t id, std::string description);
  // A completion callback that calls the script's function `id` here, exactly once;
  // `failure` shapes the arguments should it be dropped without being called.
  CompletionCallback callbackFor(std::uint64_t id, std::shared_ptr<const std::string> description,
                                 CompletionCallback::Failure failure = {});
  // What the prelude's wrapper wrote for the call being made: its first id and which
  // of its arguments are functions (bit i for argument i < 31).
  std::uint64_t outgoingCallId() const;
  std::uint32_t outgoingFunctionBits() const;
  // Forgets the script's functions under [first, first + count), all but `kept`.
  void releaseCallIds(std::uint64_t first, std::size_t count, std::uint64_t kept);
  // The module function the script calls: hands ids and the function arguments'
  // positions to `invoke`, and returns the promise when `returnsPromise`.
  JSValueRef makeOperation(JSObjectRef invoke, bool returnsPromise);
  // CompletionCallback::Receiver, PendingResult::Receiver: any thread; each answer is
  // delivered as a JS task of its own.
  void deliverCallback(std::uint64_t id, ValueList arguments, std::shared_ptr<const std::string> description) override;
  void resolvePromise(std::uint64_t id, Value value) override;
  void rejectPromise(std::uint64_t id, std::string code, std::string message, Value userInfo) override;
  // Any thread. Runs `task` as one JS task unless the runtime has shut down.
  void postJs(Task task);
  // What JS tasks go through, for a HandOffScope.
  const std::shared_ptr<TaskBatcher>& jsTaskBatcher() const { return jsBatcher_; }
  void reportException(JSValueRef exception, std::string_view context);
  // Calls `function` as a JS task entry; an exception is reported, not propagated.
  void callFunction(JSObjectRef function, std::size_t count, const JSValueRef arguments[], std::string_view what);
  // Any thread: calls the handler prop `handlerName` of view `tag` with `payload`.
  void dispatchViewEvent(int tag, std::string handlerName, Value payload);
  void addMountingOperation(MountingOperation operation) { transaction_.push_back(std::move(operation)); }
  const std::shared_ptr<CapabilityProviding>& capabilityProvider() const { return provider_; }
  const std::shared_ptr<TaskRunner>& mainQueue() const { return mainQueue_; }
  bool stopped() const { return stopped_.load(); }
  // JS thread: runs `task` on `queue` and waits for it. Returns false, without running
  // it, when the runtime shuts down first: the main loop may never run again then.
  bool runAndWait(const std::shared_ptr<TaskRunner>& queue, Task task);
  // Main thread.
  ViewLayer& viewLayer() { return *viewLayer_; }

 private:
  void runJsTask(const Task& task);
  // Any thread: runs `deliver` on the JS thread as one JS task of its own.
  template <typename Delivery>
  void postDelivery(Delivery deliver);
  void boot();
  void installNativeEntryPoints(JSObjectRef native);
  void loadBundle(const std::optional<std::filesystem::path>& source);
  void runApplication(const std::string& moduleName, const std::optional<Value>& launchOptions);
  void flushTransaction();
  void settle(std::uint64_t id, JSObjectRef settler, JSValueRef value);
  // Calls the script's function `id` with the elements of `arguments`, a list.
  void deliver(std::uint64_t id, const PreparedValue& arguments, const std::string& description);
  // One of the prelude's bridge functions, held for the context's life.
  JSObjectRef bridgeFunction(std::string_view name);
  void releaseJs();

  JSValueRef setTimer(JSContextRef context, std::size_t count, const JSValueRef arguments[]);
  void fireTimer(std::uint64_t id);

  Environment& environment_;
  ScriptRuntimeOptions options_;
  std::shared_ptr<CapabilityProviding> provider_;
  std::shared_ptr<TaskRunner> jsQueue_;
  std::shared_ptr<TaskRunner> mainQueue_;
  std::shared_ptr<TaskBatcher> jsBatcher_;
  std::atomic<bool> stopped_{false};
  // Wakes JS-thread hand-offs (runAndWait) when a task finishes or the runtime stops.
  std::mutex handoffMutex_;
  std::condition_variable handoffChanged_;

  // JS thread state.
  JSGlobalContextRef context_ = nullptr;
  NativeFunctions functions_;
  JSObjectRef bridge_ = nullptr;  // protected: the prelude's bridge object
  // Its functions, protected.
  JSObjectRef emit_ = nullptr;
  JSObjectRef dispatchEvent_ = nullptr;
  JSObjectRef operation_ = nullptr;
  JSObjectRef fulfil_ = nullptr;
  JSObjectRef reject_ = nullptr;
  JSObjectRef deliver_ = nullptr;
  JSObjectRef release_ = nullptr;
  // The storage of the protected Float64Array the prelude calls `native.callSlots`.
  JSObjectRef callSlotsArray_ = nullptr;
  double* callSlots_ = nullptr;
  struct Timer {
    JSObjectRef function;
    Clock::TimerId clockId;
    Duration interval;
    bool repeats;
  };
  std::uint64_t nextTimer_ = 1;
  std::unordered_map<std::uint64_t, Timer> timers_;
  MountingTransaction transaction_;
  std::vector<Task> afterTransaction_;  // main-thread work that must see the transaction applied
  std::unique_ptr<NativeModuleBridge> modules_;

  // Main thread state.
  std::unique_ptr<ViewLayer> viewLayer_;
};

}  // namespace zol::jsc
