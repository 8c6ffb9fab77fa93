/*
 * Runs a JavaScriptCore context on a serial queue and connects it to native modules, views and
 * timers. start() queues a task that boots the context, evaluates the bundle and calls the
 * application's factory. Later work is posted to the same queue and goes through runJsTask, which
 * afterwards flushes module calls and sends the collected view operations to the main queue as one
 * transaction. Answers to native calls return under numeric ids, passed in a small array shared
 * with the prelude. shutdown() sets stopped_, wakes waiting threads and has the JS thread release
 * the context.
 */
#include "platform/linux/script/jsc_runtime.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <utility>

#include "platform/linux/script/js_prelude.h"
#include "platform/linux/script/js_string.h"
#include "platform/linux/script/js_value_converter.h"
#include "platform/linux/script/native_module_bridge.h"
#include "platform/linux/script/prepared_value.h"
#include "platform/linux/script/view_layer.h"
#include "platform/log.h"

namespace zol::jsc {

namespace {
constexpr std::string_view kLog = "ScriptRuntime";

// Longer delays than browsers allow (2^31 - 1 ms) are held at that.
constexpr double kMaxDelayMilliseconds = 2147483647.0;

// The negated test also catches NaN, which compares false with everything. A delay of 5000000000
// is held at 2147483647, so the conversion to Duration starts from a bounded number.
Duration milliseconds(double value) {
  if (!(value > 0)) return Duration::zero();
  value = std::min(value, kMaxDelayMilliseconds);
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(value));
}

// A missing argument gives 0, and so do NaN and numbers outside int's range through clampToInt.
int intArgument(JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index) {
  if (index >= count) return 0;
  return clampToInt(JSValueToNumber(context, arguments[index], nullptr));
}

// A missing argument and a value nested too deeply both become null; the nesting error is not
// reported here.
Value valueArgument(JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index) {
  if (index >= count) return nullptr;
  return toValue(context, arguments[index]).value_or(nullptr);
}

// The upper bound is 2^53, below which a double holds whole numbers exactly. 0 stands for no id,
// as the prelude counts its ids from 1.
std::uint64_t idArgument(JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index) {
  if (index >= count) return 0;
  double id = JSValueToNumber(context, arguments[index], nullptr);
  return id > 0 && id < 9007199254740992.0 ? static_cast<std::uint64_t>(id) : 0;
}

std::string stringArgument(JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index) {
  return index < count ? valueToUtf8(context, arguments[index]) : std::string();
}

// One console call is one line, whatever the text holds.
std::string oneLine(std::string text) {
  // Newlines become a backslash and an n, carriage returns are dropped, and one real newline ends
  // the line: "a\r\nb" is written as a\nb on a single line.
  std::string line;
  line.reserve(text.size() + 1);
  for (char character : text) {
    if (character == '\n') {
      line += "\\n";
    } else if (character != '\r') {
      line += character;
    }
  }
  line += '\n';
  return line;
}

// Missing or non-numeric members count as 0, and a frame that is no object gives the default
// rectangle. The lambda may look up keys only after that object test.
Rect frameFrom(const Value& frame) {
  auto number = [&](const char* key) {
    auto found = frame.find(key);
    return found != frame.end() && found->is_number() ? found->get<double>() : 0.0;
  };
  if (!frame.is_object()) return {};
  return Rect::make(number("x"), number("y"), number("width"), number("height"));
}
}  // namespace

// No script context exists yet; boot() makes it on the JS thread. Posting relies on
// weak_from_this(), so the runtime must be owned by a shared_ptr before tasks are posted, or they
// find nothing to lock.
JscRuntime::JscRuntime(Environment& environment, ScriptRuntimeOptions options,
                       std::shared_ptr<CapabilityProviding> provider)
    : environment_(environment),
      options_(std::move(options)),
      provider_(std::move(provider)),
      jsQueue_(environment.dispatch.createSerialQueue("js")),
      mainQueue_(environment.dispatch.mainQueue()),
      jsBatcher_(TaskBatcher::create(jsQueue_)),
      modules_(std::make_unique<NativeModuleBridge>(*this)),
      viewLayer_(std::make_unique<ViewLayer>(*this)) {}

JscRuntime::~JscRuntime() {
  viewLayer_.reset();
  releaseJs();
}

std::shared_ptr<UIViewController> JscRuntime::makeRootViewController() { return viewLayer_->makeRootViewController(); }

// The queued closure holds a weak reference and locks it for the run. A waiting task therefore
// does not keep the runtime alive, and a task that captured `this` runs only while the runtime
// exists.
void JscRuntime::postJs(Task task) {
  jsBatcher_->add([weak = weak_from_this(), task = std::move(task)] {
    if (auto self = weak.lock()) self->runJsTask(task);
  });
}

// The common frame for script work. After shutdown, or without a context, the task is dropped.
// Module calls are flushed before the view transaction, so both leave once per task, not once per
// script call.
void JscRuntime::runJsTask(const Task& task) {
  if (stopped_ || !context_) return;
  task();
  modules_->flushCalls();
  flushTransaction();
}

void JscRuntime::start(std::optional<std::filesystem::path> source, std::string moduleName,
                       std::optional<Value> launchOptions) {
  jsBatcher_->add([weak = weak_from_this(), source = std::move(source), moduleName = std::move(moduleName),
                   launchOptions = std::move(launchOptions)] {
    auto self = weak.lock();
    if (!self || self->stopped_) return;
    // boot() stays outside runJsTask, which would drop it because there is no context yet. Bundle
    // and application then share one task, so the views they create go out in one transaction.
    self->boot();
    self->runJsTask([&] {
      self->loadBundle(source);
      self->runApplication(moduleName, launchOptions);
    });
  });
}

// Order matters: the native functions and the slots must be on `native` before the prelude runs,
// because it reads them while installing. On failure bridge_ and the function handles stay unset,
// which later users test for.
void JscRuntime::boot() {
  assert(jsQueue_->runsTasksOnCurrentThread());
  context_ = JSGlobalContextCreate(nullptr);
  JsString name("ZOLMobile");
  JSGlobalContextSetName(context_, name);
  JSObjectRef native = JSObjectMake(context_, nullptr, nullptr);
  installNativeEntryPoints(native);
  // Must match the prelude's use: index 0 is a call's first id, 1 its function bits, 2 the id
  // being answered.
  constexpr std::size_t kCallSlots = 3;
  callSlotsArray_ = JSObjectMakeTypedArray(context_, kJSTypedArrayTypeFloat64Array, kCallSlots, nullptr);
  if (!callSlotsArray_) {
    log::error(kLog, "Cannot make the native call slots");
    return;
  }
  // Native code keeps this array in a member, where the collector does not look, so it has to be
  // protected explicitly.
  JSValueProtect(context_, callSlotsArray_);
  // Pinned from here on: the pointer stays valid as long as the array.
  callSlots_ = static_cast<double*>(JSObjectGetTypedArrayBytesPtr(context_, callSlotsArray_, nullptr));
  setProperty(context_, native, "callSlots", callSlotsArray_);
  JsString prelude(kPreludeSource);
  JsString preludeName("zol-prelude.js");
  JSValueRef exception = nullptr;
  // The script evaluates to a function and installs nothing by itself; calling it with `native`
  // below sets the globals and returns the bridge object.
  JSValueRef install = JSEvaluateScript(context_, prelude, nullptr, preludeName, 1, &exception);
  JSValueRef bridge = nullptr;
  if (install && JSValueIsObject(context_, install)) {
    JSValueRef argument = native;
    bridge = JSObjectCallAsFunction(context_, JSValueToObject(context_, install, nullptr), nullptr, 1, &argument, &exception);
  }
  if (exception || !bridge || !JSValueIsObject(context_, bridge)) {
    reportException(exception, "Installing the script globals failed");
    return;
  }
  bridge_ = JSValueToObject(context_, bridge, nullptr);
  JSValueProtect(context_, bridge_);
  emit_ = bridgeFunction("emit");
  dispatchEvent_ = bridgeFunction("dispatchEvent");
  operation_ = bridgeFunction("operation");
  fulfil_ = bridgeFunction("fulfil");
  reject_ = bridgeFunction("reject");
  deliver_ = bridgeFunction("deliver");
  release_ = bridgeFunction("release");
}

// Gives a protected function handle, or null if the bridge has no such function. Callers test for
// null before using it.
JSObjectRef JscRuntime::bridgeFunction(std::string_view name) {
  JSValueRef value = getProperty(context_, bridge_, name);
  if (!isFunction(context_, value)) return nullptr;
  JSObjectRef function = JSValueToObject(context_, value, nullptr);
  JSValueProtect(context_, function);
  return function;
}

// Fills the object the prelude receives. The argument positions here must match the calls in the
// prelude; apart from the timer functions, view calls are only recorded and reach the main queue
// when the task ends.
void JscRuntime::installNativeEntryPoints(JSObjectRef native) {
  JSContextRef context = context_;
  auto add = [&](std::string_view name, NativeCallback callback) {
    setProperty(context, native, name, makeFunction(std::move(callback)));
  };
  add("print", [](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    int level = intArgument(ctx, count, args, 0);
    std::string line = oneLine(stringArgument(ctx, count, args, 1));
    // Level 0 is log, info, debug and trace; warnings and errors go to stderr. Flushing at once
    // makes the line visible even if the process ends soon after.
    std::FILE* stream = level == 0 ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    return nullptr;
  });
  add("reportError", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    reportException(count > 0 ? args[0] : JSValueMakeUndefined(ctx), "Uncaught exception");
    return nullptr;
  });
  add("setTimer", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) {
    return setTimer(ctx, count, args);
  });
  add("clearTimer", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    // A negative number is raised to 0 first, since converting it to unsigned would turn it into a
    // very large id.
    auto id = static_cast<std::uint64_t>(std::max(0, intArgument(ctx, count, args, 0)));
    auto found = timers_.find(id);
    if (found != timers_.end()) {
      // Cancel, unprotect and erase belong together: the entry owns one protection of the
      // function, and an unknown or finished id changes nothing.
      jsQueue_->cancelDelayed(found->second.clockId);
      JSValueUnprotect(ctx, found->second.function);
      timers_.erase(found);
    }
    return nullptr;
  });
  add("requireModule", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) {
    return modules_->require(stringArgument(ctx, count, args, 0));
  });
  // Script tags count up from here, so they start above the root view's own tag.
  setProperty(context, native, "firstViewTag", JSValueMakeNumber(context, kRootTag + 1));
  add("createView", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    addMountingOperation(mounting::CreateView{intArgument(ctx, count, args, 0), stringArgument(ctx, count, args, 1),
                                              valueArgument(ctx, count, args, 2)});
    return nullptr;
  });
  add("updateView", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    addMountingOperation(mounting::UpdateView{intArgument(ctx, count, args, 0), valueArgument(ctx, count, args, 1)});
    return nullptr;
  });
  add("setChildren", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    // Entries that are not numbers are skipped and the order of the rest is kept. A list that is
    // no array means no children.
    std::vector<int> children;
    Value list = valueArgument(ctx, count, args, 1);
    if (list.is_array())
      for (const auto& child : list)
        if (child.is_number()) children.push_back(clampToInt(child.get<double>()));
    addMountingOperation(mounting::SetChildren{intArgument(ctx, count, args, 0), std::move(children)});
    return nullptr;
  });
  add("deleteView", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    addMountingOperation(mounting::DeleteView{intArgument(ctx, count, args, 0)});
    return nullptr;
  });
  add("dispatchCommand", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    Value list = valueArgument(ctx, count, args, 2);
    ValueList arguments = list.is_array() ? list.get<ValueList>() : ValueList{};
    addMountingOperation(
        mounting::DispatchCommand{intArgument(ctx, count, args, 0), stringArgument(ctx, count, args, 1), std::move(arguments)});
    return nullptr;
  });
  add("setFrame", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    addMountingOperation(mounting::SetFrame{intArgument(ctx, count, args, 0), frameFrom(valueArgument(ctx, count, args, 1))});
    return nullptr;
  });
  add("getLayout", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
    // The script's id comes first and the tag second. The settler travels with the operation, so
    // the layout is asked for in order with the view changes made before it.
    PendingResult result = settlerFor(idArgument(ctx, count, args, 0), "UIManager.getLayout");
    addMountingOperation(mounting::GetLayout{intArgument(ctx, count, args, 1), std::move(result)});
    return nullptr;
  });
  // Without this option neither function is installed, and the prelude then leaves out the
  // DeviceControl global because it tests for deviceControlSend.
  if (options_.deviceControl) {
    add("deviceControlSend", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
      // Shared because two copyable closures need it: the task waiting for the transaction and the
      // answer callback given to the control function.
      auto pending = std::make_shared<PendingResult>(settlerFor(idArgument(ctx, count, args, 0), "DeviceControl.send"));
      // A person acts on what the screen shows: the mounting calls made before the
      // command must be applied by the time it runs, so it goes with this task's transaction.
      afterTransaction_.push_back([control = options_.deviceControl, command = valueArgument(ctx, count, args, 1), pending] {
        control(command, [pending](Value answer) { pending->resolve(std::move(answer)); });
      });
      return nullptr;
    });
    add("deviceControlExit", [this](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef*) -> JSValueRef {
      int status = intArgument(ctx, count, args, 0);
      // Posted so that the exit function runs on the main queue and not inside this script call.
      if (options_.exit) mainQueue_->post([exit = options_.exit, status] { exit(status); });
      return nullptr;
    });
  }
}

// Failures are logged and not returned. start() goes on to runApplication in any case, so a
// component registered before the bundle threw can still run.
void JscRuntime::loadBundle(const std::optional<std::filesystem::path>& source) {
  if (!source) {
    log::error(kLog, "No script bundle: the application bundle holds no main.jsbundle");
    return;
  }
  std::ifstream file(*source, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  if (!file || file.bad()) {
    log::error(kLog, "Cannot read the script bundle at " + source->string());
    return;
  }
  JsString script(text.str());
  // The path is passed as the script's source name, so stack traces show where an error arose.
  JsString url(source->string());
  JSValueRef exception = nullptr;
  JSEvaluateScript(context_, script, nullptr, url, 1, &exception);
  if (exception) reportException(exception, "The script bundle threw");
}

void JscRuntime::runApplication(const std::string& moduleName, const std::optional<Value>& launchOptions) {
  // Unset when boot() failed, which has already logged the reason.
  if (!bridge_) return;
  JSValueRef component = getProperty(context_, bridge_, "component");
  JSValueRef nameValue = makeString(context_, moduleName);
  // Asks the prelude for the factory registered under this name; an unknown name gives undefined
  // and ends in the error below.
  JSValueRef factory = JSObjectCallAsFunction(context_, JSValueToObject(context_, component, nullptr), bridge_, 1, &nameValue, nullptr);
  if (!factory || !isFunction(context_, factory)) {
    log::error(kLog, "No component is registered under \"" + moduleName + "\" (AppRegistry.registerComponent)");
    return;
  }
  JSObjectRef parameters = JSObjectMake(context_, nullptr, nullptr);
  setProperty(context_, parameters, "rootTag", JSValueMakeNumber(context_, kRootTag));
  setProperty(context_, parameters, "launchOptions",
              launchOptions ? toJs(context_, *launchOptions) : JSValueMakeNull(context_));
  // Runs directly before the factory, so it is not called when no component was found.
  if (options_.willCallApplicationFactory) options_.willCallApplicationFactory();
  JSValueRef argument = parameters;
  callFunction(JSValueToObject(context_, factory, nullptr), 1, &argument, "The application factory threw");
}

// Calls a script function and ignores its result. An exception is logged under `what` and goes no
// further, so the native caller continues.
void JscRuntime::callFunction(JSObjectRef function, std::size_t count, const JSValueRef arguments[], std::string_view what) {
  JSValueRef exception = nullptr;
  JSObjectCallAsFunction(context_, function, nullptr, count, arguments, &exception);
  if (exception) reportException(exception, what);
}

// A null exception logs `what` alone. The stack is added only when the thrown value is an object
// whose stack property is a string, since script may throw anything.
void JscRuntime::reportException(JSValueRef exception, std::string_view what) {
  std::string message(what);
  if (exception && context_) {
    message += ": " + valueToUtf8(context_, exception);
    if (JSValueIsObject(context_, exception)) {
      JSValueRef stack = getProperty(context_, JSValueToObject(context_, exception, nullptr), "stack");
      if (stack && JSValueIsString(context_, stack)) message += "\n" + valueToUtf8(context_, stack);
    }
  }
  log::error(kLog, message);
}

// Hands the collected operations to the main queue in one task, so a script task's view changes
// are applied together.
void JscRuntime::flushTransaction() {
  // Either list may be filled alone: a device command without view changes still has to be posted.
  if (transaction_.empty() && afterTransaction_.empty()) return;
  auto transaction = std::make_shared<MountingTransaction>(std::move(transaction_));
  // A moved-from container has no promised content, so it is cleared before the next task adds to
  // it.
  transaction_.clear();
  auto after = std::make_shared<std::vector<Task>>(std::move(afterTransaction_));
  afterTransaction_.clear();
  mainQueue_->post([weak = weak_from_this(), transaction, after] {
    auto self = weak.lock();
    // Operations are applied only while the runtime is alive and running. The follow-up tasks run
    // in any case, after the views have changed.
    if (self && !self->stopped_ && !transaction->empty()) self->viewLayer_->mounting().apply(std::move(*transaction));
    for (const Task& task : *after) task();
  });
}

template <typename Delivery>
void JscRuntime::postDelivery(Delivery deliver) {
  jsBatcher_->add([weak = weak_from_this(), deliver = std::move(deliver)] {
    if (auto self = weak.lock()) self->runJsTask([&] { deliver(*self); });
  });
}

// The result holds the runtime weakly together with the id, so an answer kept for a long time does
// not prolong the runtime's life.
PendingResult JscRuntime::settlerFor(std::uint64_t id, std::shared_ptr<const std::string> description) {
  return PendingResult(std::weak_ptr<PendingResult::Receiver>(weak_from_this()), id, std::move(description));
}

PendingResult JscRuntime::settlerFor(std::uint64_t id, std::string description) {
  return settlerFor(id, std::make_shared<const std::string>(std::move(description)));
}

// The script value is made inside the posted task, because that is where the context may be used.
// Settling in a task of its own also gives the prelude time to register the promise after the
// native call returned.
void JscRuntime::resolvePromise(std::uint64_t id, Value value) {
  postDelivery([id, value = PreparedValue(std::move(value))](JscRuntime& runtime) {
    runtime.settle(id, runtime.fulfil_, value.toJs(runtime.context_));
  });
}

void JscRuntime::rejectPromise(std::uint64_t id, std::string code, std::string message, Value userInfo) {
  // The script receives an Error object with `code` and `userInfo` added; userInfo is null unless
  // it is an object.
  postDelivery([id, code = std::move(code), message = std::move(message),
                userInfo = std::move(userInfo)](JscRuntime& runtime) {
    JSContextRef context = runtime.context_;
    JSObjectRef error = makeError(context, message);
    setProperty(context, error, "code", makeString(context, code));
    setProperty(context, error, "userInfo", userInfo.is_object() ? toJs(context, userInfo) : JSValueMakeNull(context));
    runtime.settle(id, runtime.reject_, error);
  });
}

void JscRuntime::settle(std::uint64_t id, JSObjectRef settler, JSValueRef value) {
  if (!settler) return;
  // The prelude's settler reads this slot to find its promise, so it must be written directly
  // before the call, with no other script running in between.
  callSlots_[2] = static_cast<double>(id);
  callFunction(settler, 1, &value, "Settling a promise failed");
}

// Valid during a bound operation's native call: the next operation overwrites the slots. 0 means
// there are no slots, and no real call has that id.
std::uint64_t JscRuntime::outgoingCallId() const { return callSlots_ ? static_cast<std::uint64_t>(callSlots_[0]) : 0; }

std::uint32_t JscRuntime::outgoingFunctionBits() const {
  return callSlots_ ? static_cast<std::uint32_t>(callSlots_[1]) : 0;
}

// Like settlerFor, but for a function argument. The function itself stays in the prelude's map
// under `id`; native code holds the number.
CompletionCallback JscRuntime::callbackFor(std::uint64_t id, std::shared_ptr<const std::string> description,
                                           CompletionCallback::Failure failure) {
  return CompletionCallback(std::weak_ptr<CompletionCallback::Receiver>(weak_from_this()), id, std::move(description),
                            std::move(failure));
}

void JscRuntime::deliverCallback(std::uint64_t id, ValueList arguments, std::shared_ptr<const std::string> description) {
  postDelivery([id, description = std::move(description),
                arguments = PreparedValue(std::move(arguments))](JscRuntime& runtime) {
    // Stands in when the caller passed no description, so the log line still has a subject.
    static const std::string kUnnamed = "A native call";
    runtime.deliver(id, arguments, description ? *description : kUnnamed);
  });
}

void JscRuntime::deliver(std::uint64_t id, const PreparedValue& arguments, const std::string& description) {
  if (!deliver_) return;
  // On this stack, where the collector's conservative scan sees it, until the call.
  JSValueRef list = arguments.toJs(context_);
  callSlots_[2] = static_cast<double>(id);
  JSValueRef exception = nullptr;
  JSObjectCallAsFunction(context_, deliver_, nullptr, 1, &list, &exception);
  if (exception) reportException(exception, description + " callback threw");
}

// Drops functions the prelude keeps for a call when no answer will fetch them. With first 5, count
// 3 and kept 6, entries 5 and 7 go. A kept of 0 spares nothing, as ids start at 1.
void JscRuntime::releaseCallIds(std::uint64_t first, std::size_t count, std::uint64_t kept) {
  if (!release_ || count == 0) return;
  JSValueRef arguments[] = {JSValueMakeNumber(context_, static_cast<double>(first)),
                            JSValueMakeNumber(context_, static_cast<double>(count)),
                            JSValueMakeNumber(context_, static_cast<double>(kept))};
  callFunction(release_, 3, arguments, "Releasing a call's functions failed");
}

// Wraps a native function in the prelude's `operation`, which numbers the call and keeps its
// function arguments. Script sees undefined when the bridge is not there or the wrapping threw.
JSValueRef JscRuntime::makeOperation(JSObjectRef invoke, bool returnsPromise) {
  if (!operation_) return JSValueMakeUndefined(context_);
  JSValueRef arguments[] = {invoke, JSValueMakeBoolean(context_, returnsPromise)};
  JSValueRef exception = nullptr;
  JSValueRef function = JSObjectCallAsFunction(context_, operation_, bridge_, 2, arguments, &exception);
  if (exception) reportException(exception, "Binding a native operation failed");
  return function ? function : JSValueMakeUndefined(context_);
}

// The entry in timers_ owns the protection taken here, and the queued task carries only the id.
// The id goes back to script as a number for clearTimer.
JSValueRef JscRuntime::setTimer(JSContextRef context, std::size_t count, const JSValueRef arguments[]) {
  if (count < 1 || !isFunction(context, arguments[0])) return JSValueMakeUndefined(context);
  JSObjectRef function = JSValueToObject(context, arguments[0], nullptr);
  Duration delay = milliseconds(count > 1 ? JSValueToNumber(context, arguments[1], nullptr) : 0);
  bool repeats = count > 2 && JSValueToBoolean(context, arguments[2]);
  // An interval of zero would never let the clock move on.
  if (repeats) delay = std::max<Duration>(delay, std::chrono::milliseconds(1));
  JSValueProtect(context, function);
  std::uint64_t id = nextTimer_++;
  // This runs on the serial JS queue, so the timer's task cannot start before the entry is stored
  // below, even with a delay of zero.
  Clock::TimerId clockId = jsQueue_->postDelayed(
      [weak = weak_from_this(), id] {
        if (auto self = weak.lock()) self->runJsTask([&] { self->fireTimer(id); });
      },
      delay);
  timers_.emplace(id, Timer{function, clockId, delay, repeats});
  return JSValueMakeNumber(context, static_cast<double>(id));
}

void JscRuntime::fireTimer(std::uint64_t id) {
  auto found = timers_.find(id);
  // The timer was cleared after its task had already left the clock.
  if (found == timers_.end()) return;
  JSObjectRef function = found->second.function;
  if (found->second.repeats) {
    // Scheduled again before the callback runs, so that a callback clearing its own interval
    // cancels the new round.
    found->second.clockId = jsQueue_->postDelayed(
        [weak = weak_from_this(), id] {
          if (auto self = weak.lock()) self->runJsTask([&] { self->fireTimer(id); });
        },
        found->second.interval);
    callFunction(function, 0, nullptr, "A timer callback threw");
    return;
  }
  // Erased before the call, so a callback clearing its own id finds nothing and cannot release the
  // protection twice. The function stays protected until the call has returned.
  timers_.erase(found);
  callFunction(function, 0, nullptr, "A timer callback threw");
  JSValueUnprotect(context_, function);
}

// Runs a piece of script in an ordinary JS task and passes its converted result to `done` on the
// JS thread. A thrown exception arrives as code 1 and a value that cannot be converted as code 2,
// both in domain "script".
void JscRuntime::evaluate(std::string source, std::function<void(Expected<Value>)> done) {
  jsBatcher_->add([weak = weak_from_this(), source = std::move(source), done = std::move(done)] {
    auto self = weak.lock();
    if (!self || self->stopped_ || !self->context_) {
      done(unexpected(Error::make("script", 1, "the script runtime is not running")));
      return;
    }
    self->runJsTask([&] {
      JSContextRef context = self->context_;
      JsString script(source);
      JSValueRef exception = nullptr;
      JSValueRef result = JSEvaluateScript(context, script, nullptr, nullptr, 1, &exception);
      if (exception) {
        done(unexpected(Error::make("script", 1, valueToUtf8(context, exception))));
        return;
      }
      std::string error;
      std::optional<Value> value = toValue(context, result, &error);
      if (!value) {
        done(unexpected(Error::make("script", 2, error)));
        return;
      }
      done(std::move(*value));
    });
  });
}

void JscRuntime::emitDeviceEvent(std::string name, Value body) {
  // Capturing `this` is sound here because postJs locks the runtime before the task runs. The body
  // becomes a script value only inside that task.
  postJs([this, name = std::move(name), body = PreparedValue(std::move(body))] {
    if (!emit_) return;
    JSValueRef arguments[] = {makeString(context_, name), body.toJs(context_)};
    callFunction(emit_, 2, arguments, "A DeviceEventEmitter listener threw");
  });
}

// The prelude looks the handler up by tag and name when the task runs; if the view was deleted or
// the handler removed meanwhile, the event is dropped silently.
void JscRuntime::dispatchViewEvent(int tag, std::string handlerName, Value payload) {
  postJs([this, tag, handlerName = std::move(handlerName), payload = PreparedValue(std::move(payload))] {
    if (!dispatchEvent_) return;
    JSValueRef arguments[] = {JSValueMakeNumber(context_, tag), makeString(context_, handlerName),
                              payload.toJs(context_)};
    callFunction(dispatchEvent_, 3, arguments, "The " + handlerName + " handler threw");
  });
}

ComponentView* JscRuntime::componentForTag(int tag) { return viewLayer_ ? viewLayer_->componentForTag(tag) : nullptr; }

// Puts an object of native functions on the global object. It needs a context when it runs, so
// call it after start(): a task that runs before the boot is dropped by runJsTask.
void JscRuntime::installHostObject(std::string objectName, std::vector<std::pair<std::string, HostFunction>> functions) {
  auto install = [this, objectName, functions = std::move(functions)] {
    JSObjectRef object = JSObjectMake(context_, nullptr, nullptr);
    for (const auto& [name, function] : functions) {
      std::string description = objectName + "." + name;
      JSObjectRef native = makeFunction(
          [function, description](JSContextRef ctx, std::size_t count, const JSValueRef args[], JSValueRef* exception) -> JSValueRef {
            ValueList arguments;
            arguments.reserve(count);
            for (std::size_t index = 0; index < count; ++index) {
              std::string error;
              // Arguments are converted before the native function is called, so it does not run
              // at all if one nests too deeply. The message counts positions from 1.
              auto value = toValue(ctx, args[index], &error);
              if (!value) {
                *exception = makeTypeError(ctx, description + ": argument " + std::to_string(index + 1) + ": " + error);
                return nullptr;
              }
              arguments.push_back(std::move(*value));
            }
            // An error result becomes a script exception, so script handles it with an ordinary
            // try and catch.
            auto result = function(arguments);
            if (!result) {
              *exception = makeError(ctx, result.error().message);
              return nullptr;
            }
            return toJs(ctx, *result);
          });
      setProperty(context_, object, name, native);
    }
    setProperty(context_, JSContextGetGlobalObject(context_), objectName, object);
  };
  // On the JS thread the object is there when this returns; from elsewhere, or without a context,
  // it is queued.
  if (context_ && jsQueue_->runsTasksOnCurrentThread()) {
    install();
  } else {
    postJs(std::move(install));
  }
}

// Runs `task` on `queue` and blocks until it has finished. False means that shutdown came first
// and the task will not run. The shared stage decides, under handoffMutex_, whether the task or
// the waiter giving up wins.
bool JscRuntime::runAndWait(const std::shared_ptr<TaskRunner>& queue, Task task) {
  // What the script called before must not be overtaken by what it calls now.
  modules_->flushCalls();
  // Waiting for a queue from its own thread would never end, so the task runs directly.
  if (queue->runsTasksOnCurrentThread()) {
    task();
    return true;
  }
  enum class Stage { Pending, Running, Done, Abandoned };
  auto stage = std::make_shared<Stage>(Stage::Pending);
  // The task may refer to the waiter's stack, so it must never start once abandoned.
  queue->post([self = shared_from_this(), stage, task = std::move(task)] {
    {
      // Checking for Abandoned and moving on to Running happen under one lock, so the waiter
      // cannot give up between the two.
      std::lock_guard lock(self->handoffMutex_);
      if (*stage == Stage::Abandoned) return;
      *stage = Stage::Running;
    }
    task();
    {
      std::lock_guard lock(self->handoffMutex_);
      *stage = Stage::Done;
    }
    self->handoffChanged_.notify_all();
  });
  std::unique_lock lock(handoffMutex_);
  // Shutdown releases the waiter only while the task is pending. A task already running must be
  // awaited, since it may still use this stack.
  handoffChanged_.wait(lock, [&] { return *stage == Stage::Done || (stopped_ && *stage == Stage::Pending); });
  if (*stage == Stage::Done) return true;
  *stage = Stage::Abandoned;
  return false;
}

// Only the first call does the work, as the atomic exchange shows whether stopped_ was already
// set. Waiters are released before the JS thread is awaited, because that thread may itself be
// blocked in runAndWait.
void JscRuntime::shutdown() {
  if (stopped_.exchange(true)) return;
  {
    // The empty lock closes a gap: a waiter that has just read stopped_ as false holds the mutex
    // until it sleeps, so the notification below cannot fall between its check and its wait.
    std::lock_guard lock(handoffMutex_);
  }
  handoffChanged_.notify_all();
  modules_->invalidateAll();
  viewLayer_->mounting().invalidateAll();
  // The context goes on the JS thread, after whatever task is running there now.
  if (jsQueue_->runsTasksOnCurrentThread()) {
    // Posted and not called directly, because this thread may be inside a script call that still
    // uses the context.
    jsQueue_->post([self = shared_from_this()] { self->releaseJs(); });
    return;
  }
  // Wait for it, so nothing the JS thread still touches is torn down under it.
  auto released = std::make_shared<std::promise<void>>();
  std::future<void> done = released->get_future();
  jsQueue_->post([self = shared_from_this(), released]() mutable {
    self->releaseJs();
    // The caller still holds the runtime: the last reference must end on the main
    // thread, not here, where the process may already be exiting.
    self.reset();
    released->set_value();
  });
  // A script that never returns would block the release for ever, so the wait is limited. After a
  // timeout the queued task still holds the runtime.
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    log::error("ScriptRuntime", "The JS thread did not stop within 5 seconds (a script that never returns?)");
  }
}

// Does nothing without a context, so the destructor may call it after shutdown already has. Timers
// are cancelled first, and the handles are cleared because they belong to the context released
// below.
void JscRuntime::releaseJs() {
  if (!context_) return;
  for (auto& [id, timer] : timers_) jsQueue_->cancelDelayed(timer.clockId);
  timers_.clear();
  bridge_ = nullptr;
  emit_ = dispatchEvent_ = operation_ = fulfil_ = reject_ = deliver_ = release_ = nullptr;
  callSlotsArray_ = nullptr;
  callSlots_ = nullptr;
  JSGlobalContextRelease(context_);
  context_ = nullptr;
}

}  // namespace zol::jsc
