// A script bundle that declares a stack through UIManager and hears the screens'
// events: a push, a pop by the back button, a pop of several screens and a modal.

#include <gtest/gtest.h>

#include "platform/script_runtime.h"
#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/test_environment.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_window.h"
#include "screens/screens_control.h"

namespace zol::testing {
namespace {

// Creating a screen and declaring it are separate steps: makeScreen only stores the view under its
// name, and declare hands the stack the complete list of screens. Tests therefore push or pop by
// declaring a longer or shorter list. Each handler logs the screen's name and the event, with the
// count added when the event carries one: a screen 'd' dismissed with two others logs
// "d:dismissed(3)".
constexpr const char* kBundle = R"JS(
globalThis.events = [];
const names = ['willAppear', 'appear', 'willDisappear', 'disappear', 'dismissed', 'nativeDismissCancelled', 'gestureCancel'];
function handlers(screen) {
  const result = {};
  for (const name of names) {
    result['on' + name[0].toUpperCase() + name.slice(1)] = event =>
      events.push(screen + ':' + name + (event && event.dismissCount !== undefined ? '(' + event.dismissCount + ')' : ''));
  }
  return result;
}
globalThis.screens = {};
globalThis.makeScreen = (name, props) => {
  screens[name] = UIManager.createView('PageView', Object.assign({activityState: 2}, props, handlers(name)));
};
globalThis.declare = list => UIManager.setChildren(stack, list.map(name => screens[name]));
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  globalThis.stack = UIManager.createView('PageStackView', {onFinishTransitioning: () => events.push('stack:finishTransitioning')});
  UIManager.setFrame(stack, {x: 0, y: 0, width: 393, height: 852});
  makeScreen('home', {});
  declare(['home']);
  UIManager.setChildren(rootTag, [stack]);
});
)JS";

// Runs the bundle in a real script runtime, so events travel from the native screens through the
// script handlers before a test reads them.
class ScreensScriptTest : public ::testing::Test {
 protected:
  // The bundle file has to be written before the factory starts the application that loads it. The
  // second of frames lets the script run and the home screen finish appearing, so the tests start
  // from a settled stack.
  ScreensScriptTest() : runLoop_(env_.dispatch().mainQueue()) {
    env_.writeBundleFile("main.jsbundle", kBundle);
    auto delegate = std::make_shared<MainBundleDelegate>(env_.mainBundle());
    delegate->setCapabilityProvider(std::make_shared<StaticCapabilityProvider>());
    factory_ = ScriptRuntimeFactory::create(delegate, env_.environment());
    factory_->startScriptApplication("ZOLMobile", window_, std::nullopt);
    frames(1.0);
  }
  // Shutdown comes before the drain so that work it queues runs while the environment is alive.
  ~ScreensScriptTest() override {
    if (factory_->runtime()) factory_->runtime()->shutdown();
    env_.dispatch().drain();
  }

  // The count is truncated: 1.5 s gives 90 frames, and less than a sixtieth of a second gives
  // none, only the drain.
  void frames(double seconds) {
    env_.dispatch().drain();
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) env_.dispatch().advance(CADisplayLink::kFrameInterval);
  }
  // The callback fills result while the queue drains, so no frames are needed. An evaluation that
  // failed or didn't answer adds a test failure and gives null, which lets the test go on to its
  // own comparison.
  Value eval(const std::string& source) {
    std::optional<Expected<Value>> result;
    factory_->runtime()->evaluate(source, [&](Expected<Value> value) { result = std::move(value); });
    env_.dispatch().drain();
    if (!result || !*result) {
      ADD_FAILURE() << "evaluation failed: " << source;
      return nullptr;
    }
    return result->value();
  }
  // Runs `source`, lets the transitions play, and answers the events heard meanwhile.
  Value act(const std::string& source) {
    // Setting the length to 0 empties the array in place, so the handlers go on pushing to the
    // same one. The closing 0 makes the evaluation end in a plain number whatever source returns.
    eval("events.length = 0; " + source + "; 0");
    frames(1.5);
    return eval("events");
  }

  TestEnvironment env_;
  UIRunLoop::Installation runLoop_;
  // Declared before factory_, so the window exists when the constructor body starts the
  // application in it.
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  std::shared_ptr<ScriptRuntimeFactory> factory_;
};

// The steps build on each other: every one starts from the stack the step before left, so their
// order can't be changed.
TEST_F(ScreensScriptTest, ChecksTheEventSequencesOfPushBackMultiPopAndModal) {
  ASSERT_NE(factory_->runtime(), nullptr);
  EXPECT_EQ(eval("events"), Value::parse(R"J(["home:willAppear", "home:appear"])J"));

  // The leaving screen's event comes first in both halves of the transition, and the stack reports
  // the end after both screens have.
  EXPECT_EQ(act("makeScreen('a', {}); declare(['home', 'a'])"),
            Value::parse(R"J(["home:willDisappear", "a:willAppear", "home:disappear", "a:appear",
                             "stack:finishTransitioning"])J"));

  // The back button pops natively without a new declaration, so act, which runs script, can't be
  // used here; the log is cleared by hand instead.
  eval("events.length = 0; 0");
  ASSERT_TRUE(tapBack(*window_).has_value());
  frames(1.5);
  EXPECT_EQ(eval("events"), Value::parse(R"J(["a:willDisappear", "home:willAppear", "a:dismissed(1)", "a:disappear",
                                             "home:appear", "stack:finishTransitioning"])J"));
  // The script still lists 'a' after the native pop. Deleting the view and declaring only home
  // brings its list back in line before the next push.
  eval("UIManager.deleteView(screens.a); declare(['home']); 0");
  frames(0.5);

  // Three screens arrive in one declaration but only the top one, d, is shown, so b and c log
  // nothing.
  EXPECT_EQ(act("for (const n of ['b', 'c', 'd']) makeScreen(n, {}); declare(['home', 'b', 'c', 'd'])"),
            Value::parse(R"J(["home:willDisappear", "d:willAppear", "home:disappear", "d:appear",
                             "stack:finishTransitioning"])J"));
  // One transition from d to home removes b, c and d, and d alone reports it, with a count of 3.
  EXPECT_EQ(act("declare(['home'])"),
            Value::parse(R"J(["d:willDisappear", "home:willAppear", "d:dismissed(3)", "d:disappear", "home:appear",
                             "stack:finishTransitioning"])J"));

  // Home logs nothing here or on the way back, because a modal covers it without making it
  // disappear.
  EXPECT_EQ(act("makeScreen('m', {stackPresentation: 'modal'}); declare(['home', 'm'])"),
            Value::parse(R"J(["m:willAppear", "m:appear", "stack:finishTransitioning"])J"));
  EXPECT_EQ(act("declare(['home'])"),
            Value::parse(R"J(["m:willDisappear", "m:dismissed(1)", "m:disappear", "stack:finishTransitioning"])J"));
}

TEST_F(ScreensScriptTest, ChecksThatTheLayoutOfAScreensChildShowsTheHeaderOffset) {
  ASSERT_NE(factory_->runtime(), nullptr);
  // getLayout answers through a promise, so the layout is stored in a global and read after some
  // frames have run.
  eval(R"JS(
    globalThis.child = UIManager.createView('View', {});
    UIManager.setChildren(screens.home, [child]);
    UIManager.setFrame(child, {x: 5, y: 10, width: 100, height: 50});
    UIManager.getLayout(child).then(layout => { globalThis.layout = layout; });
    0)JS");
  frames(0.2);
  // The script placed the child at y 10, but the reported frame adds the top safe area and the
  // bar's height. x and the size stay as set.
  double header = window_->safeAreaInsets().top + UINavigationBar::kHeight;
  EXPECT_EQ(eval("layout.frame"), (Value{{"x", 5}, {"y", 10 + header}, {"width", 100}, {"height", 50}}));
}

TEST_F(ScreensScriptTest, ChecksThatATouchOnAScreensChildReachesTheScriptThroughTheRootSurface) {
  ASSERT_NE(factory_->runtime(), nullptr);
  window_->makeKeyAndVisible();
  eval(R"JS(
    globalThis.touches = [];
    globalThis.button = UIManager.createView('View', {
      onTouchStart: e => touches.push('start ' + e.locationX + ',' + e.locationY),
      onTouchEnd: e => touches.push('end ' + e.target)});
    UIManager.setChildren(screens.home, [button]);
    UIManager.setFrame(button, {x: 20, y: 30, width: 100, height: 50});
    0)JS");
  frames(0.2);
  // The script's handle for a view is its numeric tag, which is how the native view is found.
  UIView* target = window_->viewWithTag(eval("button").get<int>());
  ASSERT_NE(target, nullptr);
  // origin is the window's corner in the target's coordinates, so subtracting it turns a local
  // point into a window point. With the target at (20, 130) in the window, origin is (-20, -130),
  // and the local point (10, 20) becomes (30, 150).
  Point origin = convertPointFromWindow(*target, Point{0, 0});
  Point inside{10 - origin.x, 20 - origin.y};

  UITouchDelivery delivery(*window_, env_.dispatch().clock());
  ASSERT_TRUE(delivery.began(1, inside).has_value());
  ASSERT_TRUE(delivery.ended(1, inside).has_value());
  env_.dispatch().drain();
  // The script gets the location relative to the touched view, not to the window or the screen.
  EXPECT_EQ(eval("touches"), (Value{"start 10,20", "end " + std::to_string(target->tag())}));
}

}  // namespace
}  // namespace zol::testing
