#pragma once
// A native module: named asynchronous operations, constants and events offered to
// the script application as NativeModules.<moduleName>.
//
// Threading: constants() and every operation run on the module's queue (see
// ModuleQueue). The runtime creates the module on the main queue when
// requiresMainQueueSetup() says so, otherwise on the JS thread. invalidate() runs
// on the module's queue when the runtime goes away.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"
#include "platform/script/completion.h"
#include "platform/value.h"

namespace zol {

class ModuleContext;

enum class ModuleQueue {
  Main,         // the main queue
  OwnSerial,    // a serial queue of the module's own (or a shared one it names: ownQueue)
  RuntimeChoice // the runtime picks (a serial queue per module)
};

enum class ResultKind {
  None,     // returns nothing; results come through a completion callback argument
  Pending,  // returns a Promise completed through a PendingResult
  Object,   // returns a dictionary synchronously
};

enum class ArgumentType { Any, String, Number, Boolean, Array, Object, Callback };

struct Parameter {
  std::string name;
  ArgumentType type = ArgumentType::Any;
  bool nullable = false;  // null (or undefined) is accepted and passed as null
};

// One call: validated arguments and how to complete it.
class Invocation {
 public:
  Invocation(ValueList arguments, std::vector<CompletionCallback> callbacks, PendingResult pending)
      : arguments_(std::move(arguments)), callbacks_(std::move(callbacks)), pending_(std::move(pending)) {}

  // Non-callback arguments in order (a callback's slot holds null).
  const Value& argument(std::size_t index) const { return arguments_.at(index); }
  std::size_t argumentCount() const { return arguments_.size(); }
  // The callback arguments in order; each must be completed exactly once.
  CompletionCallback takeCallback(std::size_t index = 0) { return std::move(callbacks_.at(index)); }
  // For ResultKind::Pending.
  PendingResult takePending() { return std::move(pending_); }
  // For ResultKind::Object.
  void setReturnValue(Value value) { returnValue_ = std::move(value); }
  Value takeReturnValue() { return std::move(returnValue_); }

 private:
  ValueList arguments_;
  std::vector<CompletionCallback> callbacks_;
  PendingResult pending_;
  Value returnValue_;
};

struct Operation {
  std::string name;
  std::vector<Parameter> parameters;
  ResultKind result = ResultKind::Pending;
  std::function<void(Invocation&)> run;
};

// The operation table: the answer to the runtime's module-creation request.
using OperationTable = std::vector<Operation>;

class NativeModule {
 public:
  virtual ~NativeModule() = default;

  virtual std::string moduleName() const = 0;
  virtual const OperationTable& operations() const = 0;
  // Read once, when the script application first reads NativeModules.<name>.
  virtual Value constants() { return Value::object(); }
  virtual ModuleQueue queue() const { return ModuleQueue::RuntimeChoice; }
  // With ModuleQueue::OwnSerial: the queue to run on, made from the runtime's
  // `dispatch`, e.g. one shared by every instance (null: the runtime makes one per
  // module). Asked once, before attach().
  virtual std::shared_ptr<TaskRunner> ownQueue(Dispatch& /*dispatch*/) { return nullptr; }
  virtual bool requiresMainQueueSetup() const { return false; }

  // The completion callback's arguments when a call fails as a whole (an argument the
  // runtime refuses, an operation that ends without completing). Modules whose
  // callbacks have a fixed failure shape override it; any thread.
  virtual ValueList callbackFailure(const Operation& /*operation*/, Value record) const { return {std::move(record)}; }

  // Called once by the runtime right after creation, before constants or operations.
  virtual void attach(ModuleContext& context) { context_ = &context; }
  virtual void invalidate() {}

 protected:
  ModuleContext* context() const { return context_; }

 private:
  ModuleContext* context_ = nullptr;
};

}  // namespace zol
