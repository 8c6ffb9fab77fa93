// One script bundle on JavaScriptCore: content laid out with the safe-area insets, a
// swipe back, a custom animation, a pop driven through PageTransitionHost and a sheet
// moved through its detents, frame by frame on the platform clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "platform/script_runtime.h"
#include "platform/testing/main_bundle_delegate.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_window.h"
#include "screens/sheet_control.h"
#include "screens/swipe_back_gesture.h"

namespace zol::testing {
namespace {

// The script side of the test. handlers() turns each event name into a prop, so 'willAppear'
// becomes onWillAppear, and logs 'home:willAppear' when it fires. A dismissCount or index in the
// event is added in brackets, as in 'sheet:sheetDetentChanged(1)'. Transition progress is only
// counted per screen, since the number of frames would swamp the log. makeScreen, declare, stack,
// source and box are globals because the test calls them from later evaluations.
constexpr const char* kBundle = R"JS(
globalThis.events = [];
globalThis.progress = {};
const names = ['willAppear', 'appear', 'willDisappear', 'disappear', 'dismissed', 'nativeDismissCancelled',
               'gestureCancel', 'sheetDetentChanged'];
function handlers(screen) {
  const result = {onTransitionProgress: () => { progress[screen] = (progress[screen] || 0) + 1; }};
  for (const name of names) {
    result['on' + name[0].toUpperCase() + name.slice(1)] = event => events.push(screen + ':' + name +
        (event && event.dismissCount !== undefined ? '(' + event.dismissCount + ')' : '') +
        (event && event.index !== undefined ? '(' + event.index + ')' : ''));
  }
  return result;
}
globalThis.screens = {};
globalThis.makeScreen = (name, props) => {
  screens[name] = UIManager.createView('PageView', Object.assign({activityState: 2}, props, handlers(name)));
};
globalThis.declare = list => UIManager.setChildren(stack, list.map(name => screens[name]));
globalThis.insets = [];
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  globalThis.stack = UIManager.createView('PageStackView', {onFinishTransitioning: () => events.push('stack:finishTransitioning')});
  UIManager.setFrame(stack, {x: 0, y: 0, width: 393, height: 852});
  makeScreen('home', {});
  // The home screen's content: a source of insets and a box padded by them.
  globalThis.source = UIManager.createView('InsetSourceView', {onInsetsChange: e => insets.push(e)});
  globalThis.box = UIManager.createView('InsetEdgesView',
      {edges: {top: 'additive', bottom: 'additive', left: 'off', right: 'off'}, paddingVertical: 8});
  UIManager.setChildren(source, [box]);
  UIManager.setChildren(screens.home, [source]);
  // Below the header (the screen places its children under it) down to the bottom.
  UIManager.setFrame(source, {x: 0, y: 0, width: 393, height: 749});
  UIManager.setFrame(box, {x: 0, y: 0, width: 393, height: 749});
  declare(['home']);
  UIManager.setChildren(rootTag, [stack]);
});
)JS";

// Runs the bundle in a real script runtime against a modelled window. Time moves only when a test
// calls frames() or eval() drains the queue, so animations and script callbacks advance in a fixed
// order.
class GesturesSheetsBundleTest : public ::testing::Test {
 protected:
  GesturesSheetsBundleTest() : runLoop_(env_.dispatch().mainQueue()) {
    // The insets are set before the application starts, so the first layout already sees them: 59
    // at the top and 34 at the bottom.
    window_->setSafeAreaInsets({59, 0, 34, 0});
    env_.writeBundleFile("main.jsbundle", kBundle);
    auto delegate = std::make_shared<MainBundleDelegate>(env_.mainBundle());
    delegate->setCapabilityProvider(std::make_shared<StaticCapabilityProvider>());
    factory_ = ScriptRuntimeFactory::create(delegate, env_.environment());
    factory_->startScriptApplication("ZOLMobile", window_, std::nullopt);
    // Sixty frames for the bundle to load and the home screen to be mounted before a test body
    // begins.
    frames(1.0);
  }
  // The runtime is shut down and the queue drained here, while env_ and the run loop still exist;
  // members are destroyed only after this body.
  ~GesturesSheetsBundleTest() override {
    if (factory_->runtime()) factory_->runtime()->shutdown();
    env_.dispatch().drain();
  }

  // Work already queued runs first, then the clock advances by whole frames: 0.6 seconds gives 36.
  // A time shorter than one frame only drains the queue and returns 0.
  int frames(double seconds) {
    env_.dispatch().drain();
    int count = static_cast<int>(seconds * 60);
    for (int i = 0; i < count; ++i) env_.dispatch().advance(CADisplayLink::kFrameInterval);
    return count;
  }
  // Evaluation answers through a callback into a local variable, so the queue is drained before
  // the answer is read. A script error or a missing answer is recorded as a failure and gives a
  // null value, which lets the test go on to its next check.
  Value eval(const std::string& source) {
    std::optional<Expected<Value>> result;
    factory_->runtime()->evaluate(source, [&](Expected<Value> value) { result = std::move(value); });
    env_.dispatch().drain();
    if (!result || !*result) {
      ADD_FAILURE() << "evaluation failed: " << source << ": " << (result ? result->error().message : "no result");
      return nullptr;
    }
    return result->value();
  }
  Value takeEvents() {
    // Copies the events, then empties the same array in place. The progress counts are replaced as
    // well, which is why progressCounts() has to be called before this.
    return eval("(() => { const taken = events.slice(); events.length = 0; progress = {}; return taken; })()");
  }
  // Transition-progress events per screen since the last takeEvents (read before it).
  Value progressCounts() { return eval("progress"); }

  // Members are built in the order they are declared: the run loop takes the main queue of env_,
  // so env_ must come first, and it is also destroyed last.
  TestEnvironment env_;
  UIRunLoop::Installation runLoop_;
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  std::shared_ptr<ScriptRuntimeFactory> factory_;
};

// One run in stages that build on each other. After each transition the script deletes the screen
// that was popped and declares only home, so the next stage starts from the same stack.
TEST_F(GesturesSheetsBundleTest, ChecksInsetsSwipeCustomAnimationScriptedPopAndSheetInOneRun) {
  ASSERT_NE(factory_->runtime(), nullptr);
  // Insets: the content starts below the header and is stretched to the bottom of the
  // window once the script knows where it starts; the box is padded by the insets it
  // gets there plus its own 8 points.
  frames(0.1);
  // The last report counts, since layout may have sent earlier ones with other positions.
  double top = eval("insets[insets.length - 1].frame.y").get<double>();
  EXPECT_GT(top, 0) << "placed below the header";
  // The heights fill the window from the reported top: a top of 103 would give 852 - 103 = 749.
  // getLayout answers through a promise, so its result is kept in a global and read by a later
  // evaluation. The closing 0 gives the evaluation a plain result instead of that promise.
  eval("UIManager.setFrame(source, {x: 0, y: 0, width: 393, height: " + std::to_string(852 - top) + "});"
       "UIManager.setFrame(box, {x: 0, y: 0, width: 393, height: " + std::to_string(852 - top) + "});"
       "UIManager.getLayout(box).then(l => { globalThis.boxLayout = l; }); 0");
  frames(0.1);
  // The navigation bar is part of the screen's safe area: below it nothing is left.
  double topInset = std::max(0.0, 59 + UINavigationBar::kHeight - top);
  // The top inset is the part of status area plus navigation bar that reaches below the content's
  // own top, never less than 0; the bottom keeps the window's 34.
  EXPECT_EQ(eval("insets[insets.length - 1].insets"),
            (Value{{"top", topInset}, {"right", 0}, {"bottom", 34}, {"left", 0}}));
  // The vertical padding of 8 is added to the insets, so the bottom is 34 + 8 = 42. The edges that
  // are 'off' stay at 0.
  EXPECT_EQ(eval("boxLayout.padding"), (Value{{"top", topInset + 8}, {"left", 0}, {"bottom", 42}, {"right", 0}}));
  // Drops the events of the start, so the next comparison holds only those of the push.
  takeEvents();

  // A custom push, then a swipe back that plays it interactively.
  eval("makeScreen('detail', {stackAnimation: 'simple_push', customAnimationOnSwipe: true, transitionDuration: 400});"
       "declare(['home', 'detail']); 0");
  // 36 frames, longer than the 400 ms transition, so its closing events are in the log.
  frames(0.6);
  Value pushProgress = progressCounts();
  EXPECT_EQ(takeEvents(), Value::parse(R"J(["home:willDisappear", "detail:willAppear", "home:disappear",
                                            "detail:appear", "stack:finishTransitioning"])J"));
  std::optional<Expected<Value>> swiped;
  performSwipeBack(window_, env_.dispatch(), SwipeBackRequest{true, 0.7, 0, 20, false},
                   [&](Expected<Value> answer) { swiped = std::move(answer); });
  // Advances frame by frame until the swipe answers, which also measures its length. After 60
  // frames it gives up, and the next assertion fails instead of the loop hanging.
  int swipeFrames = 0;
  while (!swiped && swipeFrames < 60) swipeFrames += frames(1.0 / 60);
  ASSERT_TRUE(swiped && swiped->has_value());
  // The first dereference opens the optional, the second the Expected inside it.
  EXPECT_EQ(**swiped, (Value{{"began", true}, {"finished", true}}));
  frames(0.6);
  Value swipeProgress = progressCounts();
  // The dismissal is reported between the screen's willDisappear and its disappear, and the stack
  // reports the end of the transition last.
  EXPECT_EQ(takeEvents(), Value::parse(R"J(["detail:willDisappear", "home:willAppear", "detail:dismissed(1)",
                                            "detail:disappear", "home:appear", "stack:finishTransitioning"])J"));
  // The native side has already popped the screen, while the script's list still names it; this
  // brings the two into line.
  eval("UIManager.deleteView(screens.detail); declare(['home']); 0");
  frames(0.2);

  // A pop the script drives frame by frame.
  eval("makeScreen('next', {stackAnimation: 'fade', transitionDuration: 300}); declare(['home', 'next']); 0");
  frames(0.5);
  takeEvents();
  // The && yields its right side only when the module exists, so "function" proves both that and
  // the method.
  EXPECT_EQ(eval("NativeModules.PageNavigationModule !== undefined && typeof PageTransitionHost.beginManualPop"),
            "function");
  EXPECT_EQ(eval("var begun = PageTransitionHost.beginManualPop(stack);"
                 "[begun.canStartTransition, begun.topScreenTag === screens.next, begun.belowTopScreenTag === screens.home]"),
            Value::parse("[true, true, true]"));
  // Each step gets a frame of its own, so the progress is handled before the next value arrives.
  for (double p : {0.25, 0.5, 0.75, 1.0}) {
    eval("PageTransitionHost.setManualPopProgress(stack, " + std::to_string(p) + "); 0");
    frames(1.0 / 60);
  }
  // Passing false lets the pop complete: the events below show 'next' dismissed and home
  // appearing, just as after a swipe.
  eval("PageTransitionHost.finishManualPop(stack, false); 0");
  frames(0.5);
  Value scriptedProgress = progressCounts();
  EXPECT_EQ(takeEvents(), Value::parse(R"J(["next:willDisappear", "home:willAppear", "next:dismissed(1)",
                                            "next:disappear", "home:appear", "stack:finishTransitioning"])J"));
  // The missing argument must surface as a script exception; without one the expression gives 'no
  // error' and the comparison fails.
  EXPECT_EQ(eval("try { PageTransitionHost.setManualPopProgress(stack); 'no error' } catch (e) { e.message }"),
            "setManualPopProgress requires two arguments");
  eval("UIManager.deleteView(screens.next); declare(['home']); 0");
  frames(0.2);

  // A sheet through its detents, then swiped away.
  eval("makeScreen('sheet', {stackPresentation: 'formSheet', sheetAllowedDetents: [0.5, 1.0], sheetGrabberVisible: true});"
       "declare(['home', 'sheet']); 0");
  frames(0.8);
  takeEvents();
  // Detents are addressed by index into [0.5, 1.0]: first up to the full height, then back to
  // half. Each move is reported with its index.
  ASSERT_TRUE(swipeSheet(*window_, {{"detent", 1}}).has_value());
  ASSERT_TRUE(swipeSheet(*window_, {{"detent", 0}}).has_value());
  frames(0.1);
  EXPECT_EQ(takeEvents(), Value::parse(R"J(["sheet:sheetDetentChanged(1)", "sheet:sheetDetentChanged(0)"])J"));
  ASSERT_TRUE(swipeSheet(*window_, {{"dismiss", true}}).has_value());
  frames(0.8);
  Value events = takeEvents();
  // Home has no events here, unlike after the pops above: it gets neither willAppear nor appear
  // when the form sheet over it goes.
  EXPECT_EQ(events, Value::parse(R"J(["sheet:willDisappear", "sheet:dismissed(1)", "sheet:disappear",
                                      "stack:finishTransitioning"])J"));

  // The figures of this run, for the record.
  std::cout << "[ figures ] push (400 ms simple_push): progress events " << pushProgress.dump()
            << "; swipe back over " << swipeFrames << " frames: progress events " << swipeProgress.dump()
            << "; scripted pop (4 steps): progress events " << scriptedProgress.dump() << "\n";
}

}  // namespace
}  // namespace zol::testing
