/*
 * Runs a real script runtime against fake views and modules, on queues that advance when the test
 * tells them to. start() writes the bundle, creates the factory and launches "ZOLMobile"; after
 * that eval(), evalOffMain() and settle() send script in and bring values back. Views report to
 * one journal shared by the whole process, while the modules keep counters and held results in
 * fields that the tests read directly. The runtime options are handed over inside start(), so a
 * test has to fill them in before calling it.
 */
#include "tests/script/script_runtime_fixture.h"

#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/script_evaluation.h"

namespace zol::testing_support {

namespace {
class NamedView : public UIView {
 public:
  std::string className() const override { return "FakeView"; }
};

// Holds plain pointers that own nothing: the FakeView constructor adds an entry and the destructor
// takes it out.
std::vector<FakeView*>& liveFakeViews() {
  static std::vector<FakeView*> views;
  return views;
}
}  // namespace

// The tag is given to the UIView as well as to the component, so the view can be found by either.
// Creating tag 2 writes "create 2".
FakeView::FakeView(ComponentContext& context, int tag) : ComponentView(context, tag), view_(std::make_shared<NamedView>()) {
  view_->setTag(tag);
  liveFakeViews().push_back(this);
  journal().push_back("create " + std::to_string(tag));
}

// Keeps withTag() from returning a view that is gone.
FakeView::~FakeView() { std::erase(liveFakeViews(), this); }

// Searches in creation order, so if two live views shared a tag the older one would be returned.
FakeView* FakeView::withTag(int tag) {
  for (FakeView* view : liveFakeViews())
    if (view->tag() == tag) return view;
  return nullptr;
}

// The list outlives a single test, which is why the ScriptRuntimeTest constructor clears it.
std::vector<std::string>& FakeView::journal() {
  static std::vector<std::string> entries;
  return entries;
}

// The arguments are written as one JSON array after the tag and name, as in "command 2 scroll
// [10]".
void FakeView::handleCommand(std::string_view command, const ValueList& arguments) {
  journal().push_back("command " + std::to_string(tag()) + " " + std::string(command) + " " + Value(arguments).dump());
}

void FakeView::prepareForRecycle() {
  ComponentView::prepareForRecycle();
  journal().push_back("recycle " + std::to_string(tag()));
}

void FakeView::invalidate() { journal().push_back("invalidate " + std::to_string(tag())); }

// Writes one entry per property with its value as JSON, as in "prop 2 dismissible=true"; a string
// value keeps its quotes.
void FakeView::applyProperty(std::string_view name, const Value& value) {
  journal().push_back("prop " + std::to_string(tag()) + " " + std::string(name) + "=" + value.dump());
}

// The operations cover the ways in which a call can end: resolved, rejected, dropped, held for
// later, answered twice, returned directly or left by an exception. The table is a member, so the
// lambdas that capture `this` live no longer than the module.
EchoModule::EchoModule() {
  operations_ = {
      {"echo", {{"value", ArgumentType::Any, true}}, ResultKind::Pending,
       [](Invocation& call) { call.takePending().resolve(call.argument(0)); }},
      {"fail", {{"code", ArgumentType::String}}, ResultKind::Pending,
       [](Invocation& call) {
         call.takePending().reject(call.argument(0).get<std::string>(), "failed on purpose", Value{{"detail", 1}});
       }},
      {"failPlain", {}, ResultKind::Pending, [](Invocation& call) { call.takePending().reject("E_PLAIN", "plain"); }},
      {"drop", {}, ResultKind::Pending, [](Invocation&) {}},
      {"hold", {}, ResultKind::Pending, [this](Invocation& call) { held.push_back(call.takePending()); }},
      {"readEntries", {{"keys", ArgumentType::Array}, {"callback", ArgumentType::Callback}}, ResultKind::None,
       [](Invocation& call) {
         // Taken into a local once so that it can be invoked twice; the second call is there to be
         // refused by the runtime.
         auto callback = call.takeCallback();
         callback({nullptr, call.argument(0)});
         callback({"second call"});
       }},
      {"sum", {{"a", ArgumentType::Number}, {"b", ArgumentType::Number}}, ResultKind::Object,
       [](Invocation& call) {
         call.setReturnValue(Value{{"sum", call.argument(0).get<double>() + call.argument(1).get<double>()}});
       }},
      {"emit", {{"name", ArgumentType::String}, {"body", ArgumentType::Object}}, ResultKind::Pending,
       [this](Invocation& call) {
         // The event is sent before the promise is resolved.
         context()->emitDeviceEvent(call.argument(0).get<std::string>(), call.argument(1));
         call.takePending().resolve();
       }},
      {"configure", {{"name", ArgumentType::String}, {"options", ArgumentType::Object, true}}, ResultKind::Pending,
       [](Invocation& call) { call.takePending().resolve(call.argument(1)); }},
      {"throws", {}, ResultKind::Pending, [](Invocation&) { throw std::runtime_error("module bug"); }},
  };
}

Value EchoModule::constants() {
  ++constantReads;
  return Value{{"answer", 42}, {"name", "echo"}};
}

MainEchoModule::MainEchoModule() {
  operations_ = {{"ping", {}, ResultKind::Pending, [this](Invocation& call) {
                    ++runs;
                    call.takePending().resolve("pong");
                  }}};
}

// The modules are shared with the test, which reads their counters while the runtime uses them.
// "EmptyView" is a listed name with a null class behind it.
FakeProvider::FakeProvider(std::shared_ptr<EchoModule> echo, std::shared_ptr<MainEchoModule> mainEcho) {
  components_ = {{"FakeView", &fakeViewClass()}, {"EmptyView", nullptr}};
  modules_ = {{"Echo", std::move(echo)}, {"MainEcho", std::move(mainEcho)}};
}

// The component table keeps a pointer to this object, so it is a static that stays at one address.
const ViewClass& FakeProvider::fakeViewClass() {
  static const ViewClass viewClass{
      "FakeView",
      [](ComponentContext& context, int tag) -> std::unique_ptr<ComponentView> { return std::make_unique<FakeView>(context, tag); },
      true};
  return viewClass;
}

ScriptRuntimeTest::ScriptRuntimeTest() { FakeView::journal().clear(); }

// A test that never called start() has no factory, hence the checks. Shutdown comes first, the
// drain then runs the work it queued, and the factory is released while the environment and its
// queues still exist.
ScriptRuntimeTest::~ScriptRuntimeTest() {
  if (factory && factory->runtime()) factory->runtime()->shutdown();
  drain();
  factory.reset();
}

// A null bundle writes no file, which is how the missing-bundle case is set up. The provider is
// set on the delegate after the factory is created but before the application starts. The final
// drain runs the work queued by the launch.
void ScriptRuntimeTest::start(const char* bundle, std::optional<Value> launchOptions) {
  if (bundle) environment.writeBundleFile("main.jsbundle", bundle);
  auto delegate = std::make_shared<MainBundleDelegate>(environment.mainBundle());
  factory = ScriptRuntimeFactory::create(delegate, environment.environment(), options);
  delegate->setCapabilityProvider(provider);
  factory->startScriptApplication("ZOLMobile", window, launchOptions);
  drain();
}

// A script error marks the test as failed and returns null, so the test goes on with its remaining
// checks.
Value ScriptRuntimeTest::eval(const std::string& source) {
  Expected<Value> result = evaluateAndDrain(runtime(), environment.dispatch(), source);
  if (!result) {
    ADD_FAILURE() << "evaluate failed: " << result.error().message << "\n  in: " << source;
    return nullptr;
  }
  return *result;
}

Value ScriptRuntimeTest::evalOffMain(const std::string& source) {
  std::optional<Expected<Value>> result;
  runtime().evaluate(source, [&](Expected<Value> value) { result = std::move(value); });
  // Work on one serial queue can post to another, so the passes repeat until a whole pass runs
  // nothing.
  for (bool ran = true; ran;) {
    ran = false;
    // runUntilIdle() stands to the left of || so that it is called for every queue; with `ran`
    // first, the queues after the first busy one would be skipped in that pass.
    for (auto& queue : environment.dispatch().serialQueues()) ran = queue->runUntilIdle() > 0 || ran;
  }
  // Covers both an evaluation that never completed and one that completed with an error.
  if (!result || !*result) {
    ADD_FAILURE() << "evaluate failed: " << source;
    return nullptr;
  }
  return result->value();
}

// The expression becomes the body of an arrow function, so a synchronous throw ends up in {error:
// ...} like a rejection, and an object literal needs parentheses. Undefined is turned into null
// for the result, code and value, except that a missing userInfo reads 'absent' to set it apart
// from null. A promise still open after the drain gives "unsettled".
Value ScriptRuntimeTest::settle(const std::string& expression) {
  eval("globalThis.__settled = undefined; Promise.resolve().then(() => " + expression +
       ").then(value => { __settled = {ok: value === undefined ? null : value}; }, error => { __settled = {error: "
       "{name: error.name, message: error.message, code: error.code === undefined ? null : error.code, "
       "userInfo: error.userInfo === undefined ? 'absent' : error.userInfo}}; }); 0");
  return eval("globalThis.__settled === undefined ? 'unsettled' : __settled");
}

}  // namespace zol::testing_support
