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
    for (const auto& [moduleName, instance] : provider->moduleProviderTable())
      if (moduleName == name && instance) return instance;
    auto mainList = provider->mainQueueSetupModules();
    setUpOnMain = std::find(mainList.begin(), mainList.end(), name) != mainList.end();
  }
  const ModuleClass* moduleClass = ClassRegistry::shared().moduleClass(name);
  if (!moduleClass || !moduleClass->create) return nullptr;
  std::shared_ptr<NativeModule> module;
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
      if (auto own = module.ownQueue(runtime_.environment().dispatch)) return own;
      break;
    case ModuleQueue::RuntimeChoice:
      break;
  }
  return runtime_.environment().dispatch.createSerialQueue(module.moduleName());
}

std::shared_ptr<TaskBatcher> NativeModuleBridge::batcherFor(const std::shared_ptr<TaskRunner>& queue) {
  auto& batcher = batchers_[queue.get()];
  if (!batcher) batcher = TaskBatcher::create(queue);
  return batcher;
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
  record->batcher = batcherFor(record->queue);
  record->onMainQueue = record->queue == runtime_.mainQueue();
  auto attach = [&] { runGuarded("Attaching " + name, [&] { module->attach(runtime_); }); };
  if (setUpOnMain || module->requiresMainQueueSetup()) {
    if (!runtime_.runAndWait(runtime_.mainQueue(), attach)) return JSValueMakeUndefined(context);
  } else {
    attach();
  }
  Record& stored = *record;
  {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  return bindModule(stored);
}

JSValueRef NativeModuleBridge::bindModule(Record& record) {
  JSContextRef context = runtime_.context();
  Value constants = Value::object();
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
    const Operation* bound = &operation;
    Record* owner = &record;
    JSObjectRef function = runtime_.makeFunction(
        [this, owner, bound](JSContextRef ctx, std::size_t count, const JSValueRef arguments[], JSValueRef* exception) {
          return call(*owner, *bound, ctx, count, arguments, exception);
        });
    setProperty(context, object, operation.name, function);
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
            int tag = clampToInt(JSValueToNumber(ctx, arguments[0], nullptr));
            ValueList values;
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

JSValueRef NativeModuleBridge::fail(const Record& record, const Operation& operation, JSContextRef context,
                                    std::size_t count, const JSValueRef arguments[], JSValueRef* exception,
                                    const std::string& message) {
  log::warning(kLog, message);
  std::string description = record.name + "." + operation.name;
  if (operation.result == ResultKind::Pending) {
    JSValueRef promise = nullptr;
    PendingResult pending = runtime_.makePromise(&promise, description);
    pending.reject("E_INVALID_ARGUMENT", message);
    return promise;
  }
  if (operation.result == ResultKind::None) {
    for (std::size_t index = count; index-- > 0;) {
      if (!isFunction(context, arguments[index])) continue;
      CompletionCallback callback =
          runtime_.makeCallback(JSValueToObject(context, arguments[index], nullptr), description);
      callback(record.module->callbackFailure(operation, makeErrorRecord(message)));
      return JSValueMakeUndefined(context);
    }
  }
  *exception = makeTypeError(context, message);
  return nullptr;
}

JSValueRef NativeModuleBridge::call(Record& record, const Operation& operation, JSContextRef context,
                                    std::size_t count, const JSValueRef arguments[], JSValueRef* exception) {
  std::vector<ScriptArgument> scriptArguments;
  scriptArguments.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    JSValueRef argument = arguments[index];
    if (JSValueIsUndefined(context, argument)) {
      scriptArguments.push_back(ScriptArgument::undefined());
    } else if (isFunction(context, argument)) {
      scriptArguments.push_back(ScriptArgument::function());
    } else {
      std::string error;
      std::optional<Value> value = toValue(context, argument, &error);
      if (!value) {
        std::string name = index < operation.parameters.size() ? operation.parameters[index].name : "extra";
        return fail(record, operation, context, count, arguments, exception,
                    record.name + "." + operation.name + ": argument " + std::to_string(index + 1) + " (" + name +
                        ") cannot be passed: " + error);
      }
      scriptArguments.push_back(ScriptArgument::of(std::move(*value)));
    }
  }
  if (auto failure = validateArguments(record.name, operation, scriptArguments))
    return fail(record, operation, context, count, arguments, exception, *failure);

  std::string description = record.name + "." + operation.name;
  ValueList values;
  values.reserve(operation.parameters.size());
  std::vector<CompletionCallback> callbacks;
  auto failure = [module = record.module, &operation](Value error) {
    return module->callbackFailure(operation, std::move(error));
  };
  for (std::size_t index = 0; index < scriptArguments.size(); ++index) {
    if (scriptArguments[index].kind == ScriptArgument::Kind::Function) {
      callbacks.push_back(
          runtime_.makeCallback(JSValueToObject(context, arguments[index], nullptr), description, failure));
      values.push_back(nullptr);
    } else {
      values.push_back(std::move(scriptArguments[index].value));
    }
  }
  values.resize(operation.parameters.size());
  JSValueRef result = JSValueMakeUndefined(context);
  PendingResult pending;
  if (operation.result == ResultKind::Pending) pending = runtime_.makePromise(&result, description);
  auto invocation = std::make_shared<Invocation>(std::move(values), std::move(callbacks), std::move(pending));

  if (operation.result == ResultKind::Object) {
    auto run = [&] { runGuarded(description, [&] { operation.run(*invocation); }); };
    if (record.onMainQueue) {
      if (!runtime_.runAndWait(runtime_.mainQueue(), run)) return JSValueMakeUndefined(context);
    } else {
      run();
    }
    Value returned = invocation->takeReturnValue();
    return toJs(context, returned.is_null() ? Value::object() : returned);
  }
  record.batcher->add([module = record.module, &operation, invocation, description = std::move(description)] {
    runGuarded(description, [&] { operation.run(*invocation); });
  });
  return result;
}

void NativeModuleBridge::invalidateAll() {
  std::lock_guard lock(mutex_);
  if (invalidated_) return;
  invalidated_ = true;
  for (const auto& record : records_) {
    record->queue->post([module = record->module, name = record->name] {
      runGuarded(name + " invalidate", [&] { module->invalidate(); });
    });
  }
}

}  // namespace zol::jsc
