/*
 * Checks the launch sequence of AppDelegate through its factory hooks, without running a script
 * application. The fixture supplies hooks that each append a step to `steps`, and RecordingFactory
 * appends "start" to the same vector, so one list shows the order across all the objects.
 * madeHostDelegate and factory stay null until a launch runs the hooks, so the tests launch first
 * and read them afterwards. Two parameterised suites reuse the fixture to vary the launch options
 * and the screen.
 */
#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/capability_provider.h"
#include "platform/testing/test_environment.h"

namespace zol {
namespace {

// The arguments of one start call, kept so that a test can inspect them once launch has returned.
struct StartCall {
  std::string moduleName;
  std::shared_ptr<UIWindow> window;
  std::optional<Value> launchOptions;
  bool providerAttached = false;
};

// Records the start call instead of running a script application.
class RecordingFactory : public ScriptRuntimeFactory {
 public:
  // `steps` is held by reference and must outlive the factory.
  RecordingFactory(std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate, std::vector<std::string>& steps)
      : delegate_(std::move(delegate)), steps_(steps) {}

  void startScriptApplication(const std::string& moduleName, std::shared_ptr<UIWindow> window,
                              const std::optional<Value>& launchOptions) override {
    steps_.push_back("start");
    // The provider is looked up during the call itself, so one attached after the start would
    // leave providerAttached false.
    starts.push_back({moduleName, std::move(window), launchOptions, delegate_->capabilityProvider() != nullptr});
  }
  ScriptRuntime* runtime() override { return nullptr; }

  std::vector<StartCall> starts;

 private:
  std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate_;
  std::vector<std::string>& steps_;
};

// Builds an AppDelegate whose collaborators come from recording hooks. The hooks capture `this`,
// so they must not run once the fixture is gone.
class AppDelegateTest : public ::testing::Test {
 protected:
  // The options are a parameter because the environment is built from them here, before a derived
  // fixture's body could change them.
  explicit AppDelegateTest(TestEnvironment::Options options = {}) : test_(std::move(options)) {
    AppDelegateParts parts;
    parts.makeHostDelegate = [this](const Environment& environment) {
      steps.push_back("hostDelegate");
      madeHostDelegate = std::make_shared<ScriptHostDelegate>(environment.mainBundle);
      return madeHostDelegate;
    };
    parts.makeRuntimeFactory = [this](std::shared_ptr<ScriptRuntimeFactoryDelegate> delegate) {
      // The factory must receive the very delegate just made, still without a provider. If either
      // condition fails, the step text changes and the comparison of `steps` fails with it.
      steps.push_back(delegate == madeHostDelegate && !delegate->capabilityProvider() ? "factory(bare delegate)"
                                                                                      : "factory(unexpected delegate)");
      factory = std::make_shared<RecordingFactory>(std::move(delegate), steps);
      return factory;
    };
    parts.makeCapabilityProvider = [this] {
      steps.push_back("provider");
      return std::make_shared<CapabilityProvider>();
    };
    parts.makeWindow = [this](Rect frame) {
      // Reads the accessors while launch is still running: the delegate, the factory and the
      // provider must already be in place when the window is made.
      bool stored = appDelegate->scriptHostDelegate() == madeHostDelegate && appDelegate->scriptRuntimeFactory() == factory &&
                    madeHostDelegate->capabilityProvider() != nullptr;
      steps.push_back(stored ? "window(after delegate, factory and provider stored)" : "window(too early)");
      return std::make_shared<UIWindow>(frame);
    };
    appDelegate = std::make_shared<AppDelegate>(std::move(parts));
    application = std::make_unique<UIApplication>(test_.environment(), appDelegate);
  }

  // Declared first and so destroyed last, after the application that was built from its
  // environment.
  TestEnvironment test_;
  std::vector<std::string> steps;
  std::shared_ptr<ScriptHostDelegate> madeHostDelegate;
  std::shared_ptr<RecordingFactory> factory;
  std::shared_ptr<AppDelegate> appDelegate;
  std::unique_ptr<UIApplication> application;
};

TEST_F(AppDelegateTest, ChecksThatLaunchRunsItsStepsInOrderAndReturnsTrue) {
  // Construction alone makes none of the three; they appear at launch.
  EXPECT_EQ(appDelegate->window(), nullptr);
  EXPECT_EQ(appDelegate->scriptHostDelegate(), nullptr);
  EXPECT_EQ(appDelegate->scriptRuntimeFactory(), nullptr);

  // Called directly rather than through finishLaunching, so the result checked is AppDelegate's
  // own.
  EXPECT_TRUE(appDelegate->didFinishLaunchingWithOptions(*application, std::nullopt));

  EXPECT_EQ(steps, (std::vector<std::string>{"hostDelegate", "factory(bare delegate)", "provider",
                                             "window(after delegate, factory and provider stored)", "start"}));
  ASSERT_EQ(factory->starts.size(), 1u);
  const StartCall& start = factory->starts[0];
  EXPECT_EQ(start.moduleName, "ZOLMobile");
  // Compares pointers: the runtime must get the same window object that the delegate keeps, not a
  // second one with an equal frame.
  EXPECT_EQ(start.window, appDelegate->window());
  EXPECT_TRUE(start.providerAttached);
  EXPECT_EQ(appDelegate->scriptHostDelegate(), madeHostDelegate);
  EXPECT_EQ(appDelegate->scriptRuntimeFactory(), factory);
  // The runtime makes the window key and visible, not the host.
  EXPECT_FALSE(appDelegate->window()->isKeyWindow());
  // The recorder installs no view controller, so null here shows that the host installed none
  // either.
  EXPECT_EQ(appDelegate->window()->rootViewController(), nullptr);
}

TEST_F(AppDelegateTest, ChecksThatAMissingScriptBundleStillLaunchesAndStarts) {
  // Shows that the delegate read below was made by this launch, which goes through UIApplication.
  ASSERT_FALSE(madeHostDelegate);
  EXPECT_TRUE(application->finishLaunching(std::nullopt));
  // Both lookups come back empty, yet the start call and the window checked below still have to
  // happen.
  EXPECT_EQ(madeHostDelegate->bundleLocation(), std::nullopt);
  EXPECT_EQ(madeHostDelegate->sourceLocation(nullptr), std::nullopt);
  ASSERT_EQ(factory->starts.size(), 1u);
  EXPECT_NE(appDelegate->window(), nullptr);
}

// `name` becomes the end of the generated test name, where gtest wants unique names of letters,
// digits and underscores.
struct LaunchOptionsCase {
  const char* name;
  std::optional<Value> options;
};

class AppDelegateLaunchOptionsTest : public AppDelegateTest, public ::testing::WithParamInterface<LaunchOptionsCase> {};

TEST_P(AppDelegateLaunchOptionsTest, ChecksThatLaunchOptionsReachTheStartCallUnchanged) {
  appDelegate->didFinishLaunchingWithOptions(*application, GetParam().options);
  ASSERT_EQ(factory->starts.size(), 1u);
  const auto& passed = factory->starts[0].launchOptions;
  // Tells an empty object from no options at all, and stops the test before `options` is
  // dereferenced when only the passed side has a value.
  ASSERT_EQ(passed.has_value(), GetParam().options.has_value());
  if (passed) {
    EXPECT_EQ(passed->dump(), GetParam().options->dump());  // same entries, same order
  }
}

// The last case lists its keys with U, S and R after the common prefix, the reverse of sorted
// order, and nests a null that must survive the trip.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDelegateLaunchOptionsTest,
    ::testing::Values(
        LaunchOptionsCase{"HomeScreenGivesNone", std::nullopt},
        LaunchOptionsCase{"EmptyStaysEmptyNotNone", Value::object()},
        LaunchOptionsCase{"RemoteNotification",
                          Value{{"UIApplicationLaunchOptionsRemoteNotificationKey",
                                 Value{{"aps", Value{{"alert", "Hello"}, {"badge", 2}}}, {"gcm.message_id", "m-1"}}}}},
        LaunchOptionsCase{"SeveralKeysKeepTheirOrder",
                          Value{{"UIApplicationLaunchOptionsURLKey", "zol://open"},
                                {"UIApplicationLaunchOptionsSourceApplicationKey", "com.example"},
                                {"UIApplicationLaunchOptionsRemoteNotificationKey", Value{{"id", nullptr}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScreenCase {
  const char* name;
  ScreenSpec screen;
};

class AppDelegateWindowTest : public AppDelegateTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // gtest sets the parameter before it constructs the fixture, so GetParam can be used in the
  // initialiser.
  AppDelegateWindowTest() : AppDelegateTest(optionsWithScreen(GetParam().screen)) {}
  // Static, because it runs before the base class has been constructed.
  static TestEnvironment::Options optionsWithScreen(ScreenSpec screen) {
    TestEnvironment::Options options;
    options.device.screen = screen;
    return options;
  }
};

TEST_P(AppDelegateWindowTest, ChecksThatTheWindowFrameIsTheScreenBoundsInPoints) {
  appDelegate->didFinishLaunchingWithOptions(*application, std::nullopt);
  const ScreenSpec& screen = GetParam().screen;
  // Points are not multiplied by the scale: 1024 by 1366 at scale 2 must give a frame of 1024 by
  // 1366, not 2048 by 2732.
  EXPECT_EQ(appDelegate->window()->frame(), Rect::make(0, 0, screen.width, screen.height));
  EXPECT_EQ(appDelegate->window()->frame(), application->mainScreen().bounds());
}

// The 320.5 by 568.25 screen would show a frame rounded to whole points.
INSTANTIATE_TEST_SUITE_P(Cases, AppDelegateWindowTest,
                         ::testing::Values(ScreenCase{"DefaultPhone", ScreenSpec{}},
                                           ScreenCase{"PadAtScaleTwo", ScreenSpec{1024, 1366, 2}},
                                           ScreenCase{"FractionalPoints", ScreenSpec{320.5, 568.25, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol
