/*
 * Gives the script an object for a module name and turns each call on it into work for that
 * module. `require` finds or creates the module, chooses its queue and lane, attaches it and binds
 * its operations; a name without a module is tried as a set of view commands. A bound function
 * enters `call`, which converts and validates the arguments, then runs the operation before
 * returning (Object results) or stages it in the lane for a later hand-off. Lanes and the scratch
 * list stay on the JS thread without a lock; the record list is shared with `invalidateAll` under
 * the mutex.
 */
#include "platform/linux/script/native_module_bridge.h"

#include <algorithm>
#include <exception>

#include "platform/error_record.h"
#include "platform/linux/script/js_string.h"
#include "platform/linux/script/js_value_converter.h"
#include "platform/linux/script/jsc_runtime.h"
#include "platform/log.h"
#include "platform/script/argument_validation.h"
#include "platform/script/class_registry.h"

namespace zol::jsc {

namespace {
constexpr std::string_view kLog = "NativeModules";

// A throw ends here as a log line, and the caller goes on with what the task left behind: a null
// module, say, or an empty constants object.
void runGuarded(const std::string& description, const Task& task) {
  try {
    task();
  } catch (const std::exception& error) {
    log::error(kLog, description + " failed: " + error.what());
  } catch (...) {
    log::error(kLog, description + " failed with an unknown exception");
  }
}
}  // namespace

std::shared_ptr<NativeModule> NativeModuleBridge::findModule(const std::string& name, bool& setUpOnMain) {
  const auto& provider = runtime_.capabilityProvider();
  if (provider) {
    // A provider's instance returns before the main-queue list is read, so `setUpOnMain` keeps the
    // caller's false and the module's own requiresMainQueueSetup() decides where it is attached.
    for (const auto& [moduleName, instance] : provider->moduleProviderTable())
      if (moduleName == name && instance) return instance;
    auto mainList = provider->mainQueueSetupModules();
    setUpOnMain = std::find(mainList.begin(), mainList.end(), name) != mainList.end();
  }
  const ModuleClass* moduleClass = ClassRegistry::shared().moduleClass(name);
  if (!moduleClass || !moduleClass->create) return nullptr;
  std::shared_ptr<NativeModule> module;
  // If creation throws, `module` stays null and `require` treats the name as one without a module.
  auto create = [&] { runGuarded("Creating " + name, [&] { module = moduleClass->create(); }); };
  if (setUpOnMain) {
    if (!runtime_.runAndWait(runtime_.mainQueue(), create)) return nullptr;
  } else {
    create();
  }
  return module;
}

std::shared_ptr<TaskRunner> NativeModuleBridge::queueFor(NativeModule& module) {
  switch (module.queue()) {
    case ModuleQueue::Main:
      return runtime_.mainQueue();
    case ModuleQueue::OwnSerial:
      // A module that offers no queue of its own gets a new serial one, as with RuntimeChoice.
      if (auto own = module.ownQueue(runtime_.environment().dispatch)) return own;
      break;
    case ModuleQueue::RuntimeChoice:
      break;
  }
  return runtime_.environment().dispatch.createSerialQueue(module.moduleName());
}

NativeModuleBridge::Lane& NativeModuleBridge::laneFor(const std::shared_ptr<TaskRunner>& queue) {
  // Keyed by queue, so modules that share a queue share a lane and its staging order. The Lane
  // sits behind a unique_ptr because records and lanesWithCalls_ keep plain pointers to it.
  auto& lane = lanes_[queue.get()];
  if (!lane) {
    lane = std::make_unique<Lane>();
    // The answers a batch of calls gives go to the JS thread together. The main
    // thread's go at once: views and nested loops run there too.
    std::shared_ptr<TaskBatcher> answers = queue == runtime_.mainQueue() ? nullptr : runtime_.jsTaskBatcher();
    lane->batcher = CallBatcher::create(queue, [answers](std::vector<QueuedCall>& calls) {
      TaskBatcher::HandOffScope heldAnswers(answers);
      for (QueuedCall& call : calls) {
        // Guarded call by call: one that throws does not take the rest of the batch with it.
        runGuarded(call.binding->description, [&] { call.binding->operation.run(call.invocation); });
        // Checked between calls, so a long batch need not keep its early answers until its last
        // call is done.
        heldAnswers.handOffIfOverdue();
      }
    });
  }
  return *lane;
}

// With no call overdue, 70 calls to one queue in one task go like this: the first at once, calls 2
// to 65 together when the 65th makes 64 staged, and the last five at flushCalls. Nothing here
// clears `staged`, so addAll has to leave it empty.
void NativeModuleBridge::stage(Lane& lane, QueuedCall call) {
  if (!lane.listed) {
    // The task's first call goes at once: a lone call waits for nothing.
    lane.listed = true;
    lanesWithCalls_.push_back(&lane);
    lane.batcher->add(std::move(call));
    return;
  }
  const TimePoint now = lane.batcher->runner()->clock().now();
  if (lane.staged.empty()) lane.firstStagedAt = now;
  lane.staged.push_back(std::move(call));
  if (lane.staged.size() >= kCallsPerHandOff || now - lane.firstStagedAt >= TaskBatcher::kLongestHold) {
    lane.batcher->addAll(lane.staged);
  }
}

void NativeModuleBridge::flushCalls() {
  for (Lane* lane : lanesWithCalls_) {
    lane->batcher->addAll(lane->staged);
    // Must be reset together with the list: a lane still marked as listed would stage its next
    // calls without being visited by the next flush.
    lane->listed = false;
  }
  lanesWithCalls_.clear();
}

JSValueRef NativeModuleBridge::require(const std::string& name) {
  JSContextRef context = runtime_.context();
  bool setUpOnMain = false;
  std::shared_ptr<NativeModule> module = findModule(name, setUpOnMain);
  if (!module) {
    JSValueRef commands = bindViewCommands(name);
    if (commands) return commands;
    log::error(kLog, "NativeModules." + name + ": no native module with this name is registered");
    return JSValueMakeUndefined(context);
  }
  auto record = std::make_unique<Record>();
  record->name = name;
  record->module = module;
  record->queue = queueFor(*module);
  record->lane = &laneFor(record->queue);
  record->onMainQueue = record->queue == runtime_.mainQueue();
  auto attach = [&] { runGuarded("Attaching " + name, [&] { module->attach(runtime_); }); };
  if (setUpOnMain || module->requiresMainQueueSetup()) {
    // When the wait fails, the record is dropped unstored, so nothing is bound and invalidateAll
    // does not see the module. An attach that throws is merely logged, and binding continues.
    if (!runtime_.runAndWait(runtime_.mainQueue(), attach)) return JSValueMakeUndefined(context);
  } else {
    attach();
  }
  // Taken before the move. The Record is on the heap, so this reference and the pointers in bound
  // functions survive growth of records_.
  Record& stored = *record;
  {
    // Released before bindModule, which may wait for the main queue: invalidateAll takes this lock
    // on the main thread, and each would wait for the other.
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  return bindModule(stored);
}

JSValueRef NativeModuleBridge::bindModule(Record& record) {
  JSContextRef context = runtime_.context();
  Value constants = Value::object();
  // Constants are read on the module's queue while the JS thread waits. If the wait fails or the
  // module throws, the empty object above stands in and the operations are still bound.
  runtime_.runAndWait(record.queue, [&] {
    runGuarded(record.name + " constants", [&] { constants = record.module->constants(); });
  });
  JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
  if (constants.is_object()) {
    for (const auto& [key, value] : constants.items()) setProperty(context, object, key, toJs(context, value));
  } else if (!constants.is_null()) {
    log::error(kLog, record.name + ": constants must be an object; ignored");
  }
  for (const Operation& operation : record.module->operations()) {
    // The binding refers to the operation in place, so the module's operation list must not move
    // or change while the module lives; the shared module pointer keeps it alive for calls in
    // flight.
    auto binding = std::make_shared<const Binding>(Binding{record.module, operation, record.name + "." + operation.name});
    const Record* owner = &record;
    JSObjectRef invoke = runtime_.makeFunction(
        [this, owner, binding](JSContextRef ctx, std::size_t count, const JSValueRef arguments[], JSValueRef* exception) -> JSValueRef {
          // Copied on entry, since a nested call made during argument conversion brings its own id
          // and function bits.
          ScriptCall script{runtime_.outgoingCallId(), runtime_.outgoingFunctionBits(), count, arguments};
          return call(*owner, binding, ctx, script, exception);
        });
    setProperty(context, object, operation.name,
                runtime_.makeOperation(invoke, operation.result == ResultKind::Pending));
  }
  return object;
}

JSValueRef NativeModuleBridge::bindViewCommands(const std::string& name) {
  for (const ViewRegistration& registration : ClassRegistry::shared().viewRegistrations()) {
    if (registration.registrationName != name) continue;
    JSContextRef context = runtime_.context();
    JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
    for (const std::string& command : registration.commands) {
      std::string description = name + "." + command;
      JSObjectRef function = runtime_.makeFunction(
          [this, command, description](JSContextRef ctx, std::size_t count, const JSValueRef arguments[],
                                       JSValueRef* exception) -> JSValueRef {
            if (count < 1 || JSValueGetType(ctx, arguments[0]) != kJSTypeNumber) {
              *exception = makeTypeError(ctx, description + ": argument 1 (tag) must be a number");
              return nullptr;
            }
            // The type was checked above, so the conversion has no exception to report.
            int tag = clampToInt(JSValueToNumber(ctx, arguments[0], nullptr));
            ValueList values;
            // For arguments (12, 0, 50) the tag is 12 and the values are [0, 50]. One that cannot
            // be converted becomes null here, whereas `call` refuses it.
            for (std::size_t index = 1; index < count; ++index) values.push_back(toValue(ctx, arguments[index]).value_or(nullptr));
            runtime_.addMountingOperation(mounting::DispatchCommand{tag, command, std::move(values)});
            return JSValueMakeUndefined(ctx);
          });
      setProperty(context, object, command, function);
    }
    return object;
  }
  return nullptr;
}

bool NativeModuleBridge::ScriptCall::isFunction(std::size_t index, JSContextRef context) const {
  // Bit n stands for argument n: bits of 6 (binary 110) mark arguments 1 and 2 as functions. From
  // index 31 on, the engine is asked instead.
  if (index < 31) return (functionBits >> index) & 1U;
  return jsc::isFunction(context, arguments[index]);
}

// Reports a refused call the way its result kind allows: a rejection for Pending, the last
// function argument for None, and otherwise, or when None has no function, a thrown TypeError.
JSValueRef NativeModuleBridge::fail(const std::shared_ptr<const Binding>& binding, JSContextRef context,
                                    const ScriptCall& call, JSValueRef* exception, const std::string& message) {
  log::warning(kLog, message);
  const Operation& operation = binding->operation;
  // The functions this call will not answer leave the script's table.
  std::uint64_t answered = 0;
  if (operation.result == ResultKind::Pending) {
    runtime_.settlerFor(call.id, std::shared_ptr<const std::string>(binding, &binding->description))
        .reject("E_INVALID_ARGUMENT", message);
  } else if (operation.result == ResultKind::None) {
    for (std::size_t index = call.count; index-- > 0;) {
      if (!call.isFunction(index, context)) continue;
      // Argument ids follow the call's id: for call 40 with three arguments, a function at index 2
      // has id 43, and 43 is then exempt from the release of 41 to 43 below. Zero means none was
      // answered.
      answered = call.id + 1 + index;
      CompletionCallback callback =
          runtime_.callbackFor(answered, std::shared_ptr<const std::string>(binding, &binding->description));
      callback(binding->module->callbackFailure(operation, makeErrorRecord(message)));
      break;
    }
  }
  runtime_.releaseCallIds(call.id + 1, call.count, answered);
  if (operation.result == ResultKind::Pending || answered) return JSValueMakeUndefined(context);
  *exception = makeTypeError(context, message);
  return nullptr;
}

JSValueRef NativeModuleBridge::call(const Record& record, const std::shared_ptr<const Binding>& binding,
                                    JSContextRef context, const ScriptCall& script, JSValueRef* exception) {
  const Operation& operation = binding->operation;
  // Borrowed, so that a call does not allocate its argument list anew; a call made
  // while this one runs finds the member empty and makes its own.
  std::vector<ScriptArgument> scriptArguments;
  scriptArguments.swap(scratch_);
  scriptArguments.clear();
  struct GiveBack {
    std::vector<ScriptArgument>& from;
    std::vector<ScriptArgument>& to;
    // Runs on every return, before `scriptArguments` itself is destroyed. The larger storage is
    // kept, so a nested call's short list does not displace it.
    ~GiveBack() {
      if (to.capacity() < from.capacity()) to.swap(from);
    }
  } giveBack{scriptArguments, scratch_};

  for (std::size_t index = 0; index < script.count; ++index) {
    JSValueRef argument = script.arguments[index];
    if (script.isFunction(index, context)) {
      scriptArguments.push_back(ScriptArgument::function());
      continue;
    }
    JSType type = JSValueGetType(context, argument);
    if (type == kJSTypeUndefined) {
      scriptArguments.push_back(ScriptArgument::undefined());
    } else {
      std::string error;
      std::optional<Value> value = toValue(context, argument, type, &error);
      if (!value) {
        std::string name = index < operation.parameters.size() ? operation.parameters[index].name : "extra";
        return fail(binding, context, script, exception,
                    binding->description + ": argument " + std::to_string(index + 1) + " (" + name +
                        ") cannot be passed: " + error);
      }
      scriptArguments.push_back(ScriptArgument::of(std::move(*value)));
    }
  }
  // Validation comes before any callback is made, so a refused call leaves its ids untouched for
  // `fail` to answer or release.
  if (auto failure = validateArguments(record.name, operation, scriptArguments))
    return fail(binding, context, script, exception, *failure);

  // Points at the description but shares ownership of the whole binding.
  std::shared_ptr<const std::string> description(binding, &binding->description);
  ValueList values;
  values.reserve(operation.parameters.size());
  std::vector<CompletionCallback> callbacks;
  for (std::size_t index = 0; index < scriptArguments.size(); ++index) {
    if (scriptArguments[index].kind == ScriptArgument::Kind::Function) {
      // The callback holds the binding (through `description`) for as long as it can
      // still fail, so the plain pointer here, small enough to need no allocation, stays valid.
      callbacks.push_back(runtime_.callbackFor(script.id + 1 + index, description, [call = binding.get()](Value error) {
        return call->module->callbackFailure(call->operation, std::move(error));
      }));
      // A null holds the function's place, so later values still line up with their parameters.
      values.push_back(nullptr);
    } else {
      values.push_back(std::move(scriptArguments[index].value));
    }
  }
  // Omitted trailing arguments get default values: three parameters and one argument add two.
  values.resize(operation.parameters.size());
  PendingResult pending;
  if (operation.result == ResultKind::Pending) pending = runtime_.settlerFor(script.id, description);
  Invocation invocation(std::move(values), std::move(callbacks), std::move(pending));

  if (operation.result == ResultKind::Object) {
    // The script needs the result now, so this skips the lane. Unless the module lives on the main
    // queue, it runs on the JS thread, possibly alongside or ahead of the module's staged calls.
    auto run = [&] { runGuarded(binding->description, [&] { operation.run(invocation); }); };
    if (record.onMainQueue) {
      if (!runtime_.runAndWait(runtime_.mainQueue(), run)) return JSValueMakeUndefined(context);
    } else {
      run();
    }
    Value returned = invocation.takeReturnValue();
    // An operation that returned nothing, or threw before setting a result, gives the script an
    // empty object.
    return toJs(context, returned.is_null() ? Value::object() : returned);
  }
  stage(*record.lane, QueuedCall{binding, std::move(invocation)});
  return nullptr;
}

void NativeModuleBridge::invalidateAll() {
  std::lock_guard lock(mutex_);
  if (invalidated_) return;
  invalidated_ = true;
  for (const auto& record : records_) {
    // The task owns the module and a copy of the name, so it does not depend on the record when it
    // runs.
    record->queue->post([module = record->module, name = record->name] {
      runGuarded(name + " invalidate", [&] { module->invalidate(); });
    });
  }
}

}  // namespace zol::jsc
