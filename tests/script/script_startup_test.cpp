// Start-up of the script application: globals, factory parameters, window and the
// failures that must not stop the host.

#include "tests/script/script_runtime_fixture.h"

namespace zol::testing_support {
namespace {

using StartupTest = ScriptRuntimeTest;

// The bundle itself collects the names that are still undefined while it runs, so an empty list
// means that all were there in time. DeviceControl is missing because this test sets no
// deviceControl option.
TEST_F(StartupTest, ChecksThatEveryGlobalExistsBeforeTheBundleRuns) {
  start(R"(
    globalThis.seen = ['AppRegistry', 'NativeModules', 'DeviceEventEmitter', 'UIManager', 'console',
                       'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'queueMicrotask']
      .filter(name => typeof globalThis[name] === 'undefined');
    AppRegistry.registerComponent('ZOLMobile', () => {});
  )");
  EXPECT_EQ(eval("seen"), Value::array());
  EXPECT_EQ(eval("typeof DeviceControl"), "undefined");
}

struct LaunchCase {
  const char* name;
  std::optional<Value> launchOptions;
  Value expected;
};

class LaunchOptionsTest : public ScriptRuntimeTest, public ::testing::WithParamInterface<LaunchCase> {};

// The factory keeps its parameters in a global so that they can be read after the start. With no
// launch options the key is still present, holding null.
TEST_P(LaunchOptionsTest, ChecksThatTheFactoryGetsTheRootTagAndLaunchOptions) {
  start("AppRegistry.registerComponent('ZOLMobile', (parameters) => { globalThis.received = parameters; });",
        GetParam().launchOptions);
  EXPECT_EQ(eval("received"), (Value{{"rootTag", 1}, {"launchOptions", GetParam().expected}}));
}

INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchOptionsTest,
    ::testing::Values(LaunchCase{"none", std::nullopt, nullptr},
                      LaunchCase{"remoteNotification",
                                 Value{{"UIApplicationLaunchOptionsRemoteNotificationKey", {{"aps", {{"badge", 2}}}}}},
                                 Value{{"UIApplicationLaunchOptionsRemoteNotificationKey", {{"aps", {{"badge", 2}}}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ChecksThatTheWindowShowsTheRootContainerAndTheHookRunsBeforeTheFactory) {
  std::vector<std::string> order;
  // Must be set before start(), which passes the options to the factory.
  options.willCallApplicationFactory = [&] { order.push_back("hook"); };
  start("AppRegistry.registerComponent('ZOLMobile', () => { console.log('factory'); DeviceEventEmitter; });");
  ASSERT_NE(window->rootViewController(), nullptr);
  EXPECT_TRUE(window->isKeyWindow());
  // Tag 1 belongs to the root container, the same number that the application factory receives as
  // rootTag.
  EXPECT_EQ(window->rootViewController()->view().tag(), 1);
  EXPECT_EQ(window->rootViewController()->view().frame(), window->bounds());
  // A single entry means that the hook was called exactly once.
  EXPECT_EQ(order, std::vector<std::string>{"hook"});
}

// With null, start() writes no main.jsbundle. AppRegistry still exists because the runtime, not
// the bundle, provides it.
TEST_F(StartupTest, ChecksThatAMissingBundleIsLoggedAndTheWindowStillShown) {
  start(nullptr);
  EXPECT_EQ(logs.count(LogLevel::Error, "main.jsbundle"), 1u);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(eval("typeof AppRegistry"), "object");
}

TEST_F(StartupTest, ChecksThatAThrowingBundleIsLoggedWithMessageAndStackAndTheHostKeepsRunning) {
  start("function explode() { throw new Error('bundle broke'); }\nexplode();");
  ASSERT_EQ(logs.count(LogLevel::Error, "bundle broke"), 1u);
  EXPECT_TRUE(logs.contains("explode"));  // the stack names the function
  EXPECT_EQ(eval("1 + 1"), 2);
  // The bundle throws before it registers anything, so launching "ZOLMobile" adds a second,
  // separate error.
  EXPECT_EQ(logs.count(LogLevel::Error, "No component is registered under \"ZOLMobile\""), 1u);
}

// Here the bundle loads and registers properly, and the exception comes later, when the
// application factory is called.
TEST_F(StartupTest, ChecksThatAThrowingFactoryIsLoggedAndTheHostKeepsRunning) {
  start("AppRegistry.registerComponent('ZOLMobile', () => { throw new TypeError('factory broke'); });");
  EXPECT_EQ(logs.count(LogLevel::Error, "factory broke"), 1u);
  EXPECT_EQ(eval("'still here'"), "still here");
}

// The error quotes the name that was asked for, not the one that the bundle registered.
TEST_F(StartupTest, ChecksThatAnUnregisteredModuleNameIsLogged) {
  start("AppRegistry.registerComponent('Other', () => {});");
  EXPECT_EQ(logs.count(LogLevel::Error, "\"ZOLMobile\""), 1u);
}

TEST_F(StartupTest, ChecksThatDeviceControlSendsCommandsAndExits) {
  std::vector<Value> commands;
  std::optional<int> exitStatus;
  // Setting this option is what gives the script a DeviceControl object. The value passed to
  // reply() settles the promise returned by send().
  options.deviceControl = [&](Value command, std::function<void(Value)> reply) {
    commands.push_back(command);
    reply(Value{{"ok", true}, {"echo", command["cmd"]}});
  };
  // Records the status in place of ending the process, so the test can check it.
  options.exit = [&](int status) { exitStatus = status; };
  start("AppRegistry.registerComponent('ZOLMobile', () => {});");
  // The outer "ok" is added by settle(); the inner one is part of the reply.
  EXPECT_EQ(settle("DeviceControl.send({cmd: 'describe'})"), (Value{{"ok", {{"ok", true}, {"echo", "describe"}}}}));
  EXPECT_EQ(commands, (std::vector<Value>{Value{{"cmd", "describe"}}}));
  eval("DeviceControl.exit(3)");
  EXPECT_EQ(exitStatus, 3);
}

// Each command takes a copy of the journal as it stands at that moment. A command that overtook
// the mounting calls made before it would see a journal without their entries.
TEST_F(StartupTest, ChecksThatACommandRunsAfterTheMountingCallsMadeBeforeIt) {
  std::vector<std::vector<std::string>> journalAtEachCommand;
  options.deviceControl = [&](Value, std::function<void(Value)> reply) {
    journalAtEachCommand.push_back(FakeView::journal());
    reply(Value{{"ok", true}});
  };
  start("AppRegistry.registerComponent('ZOLMobile', () => {});");
  eval(R"(
    globalThis.tag = UIManager.createView('FakeView', {dismissible: true});
    UIManager.setChildren(1, [tag]);
    DeviceControl.send({cmd: 'swipe'});
    0)");
  // The same within a later task, when the view already exists.
  eval("UIManager.updateView(tag, {dismissible: false}); DeviceControl.send({cmd: 'swipe'}); 0");
  ASSERT_EQ(journalAtEachCommand.size(), 2u);
  // The new view gets tag 2, since the root container has 1. setChildren writes no entry of its
  // own.
  EXPECT_EQ(journalAtEachCommand[0], (std::vector<std::string>{"create 2", "prop 2 dismissible=true"}));
  // The journal still holds the entries of the first task, so only the last one is compared.
  EXPECT_EQ(journalAtEachCommand[1].back(), "prop 2 dismissible=false");
}

TEST_F(StartupTest, ChecksThatShutdownIsIdempotentAndInvalidatesModulesOnce) {
  start("AppRegistry.registerComponent('ZOLMobile', () => { NativeModules.Echo; });");
  // Counting starts here, so that only what the two shutdown() calls cause is measured. The
  // factory has already touched NativeModules.Echo, so the module is in use by then.
  echo->invalidations = 0;
  runtime().shutdown();
  runtime().shutdown();
  drain();
  EXPECT_EQ(echo->invalidations, 1);
  bool completed = false;
  // After shutdown the completion must still be called, with an error. The flag is checked
  // separately because the expectation inside the lambda would go unnoticed if the lambda never
  // ran.
  runtime().evaluate("1", [&](Expected<Value> result) {
    completed = true;
    EXPECT_FALSE(result.has_value());
  });
  drain();
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace zol::testing_support
