// PageTransitionHost: the script application drives a pop frame by frame.

#include "platform/log.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/page_navigation_module.h"
#include "screens/stack_gestures.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

using Log = std::vector<std::string>;
// Calls the functions of PageTransitionHost by name, as a script does, and checks the pop they
// drive. A pop is begun with a stack's tag, moved by progress values and finished with a flag that
// is true to cancel it. The module must be attached to the recording context first, since that is
// where call() looks the functions up. Results are read from the stack's depth, the event log and
// the module's in-progress state. The value here is the answer when no pop can start.
const Value kNoTransition{{"topScreenTag", -1}, {"belowTopScreenTag", -1}, {"canStartTransition", false}};

class PageTransitionHostTest : public ScreensTest {
 protected:
  PageTransitionHostTest() {
    // Installed before attach(), so the module can turn tags into components from the first call
    // on.
    moduleContext().findComponent = [this](int tag) { return context_->componentForTag(tag); };
    module_.attach(moduleContext());
  }
  RecordingModuleContext& moduleContext() { return static_cast<RecordingModuleContext&>(context_->moduleContext()); }

  // Calls PageTransitionHost.<name>(arguments...) as the script would.
  Expected<Value> call(const std::string& name, ValueList arguments) {
    // Both lookups use at(), so an unknown object or function name throws instead of returning an
    // error value.
    return moduleContext().hostFunctions.at("PageTransitionHost").at(name)(arguments);
  }
  PageStackView& stackWith(int count) {
    PageStackView& stack = makeStack();
    for (int i = 0; i < count; ++i) {
      mount(stack, makeScreen(2 + i), static_cast<std::size_t>(i));
      // Each push is finished before the next screen is mounted. Tags count up from 2, so
      // stackWith(3) holds 2, 3 and 4 from bottom to top.
      settle();
    }
    // Leaves the log empty, so tests see only what the pop itself sends.
    clearEvents();
    return stack;
  }
  std::size_t depth(PageStackView& stack) { return stack.navigationController().viewControllers().size(); }

  PageNavigationModule module_;
};

TEST_F(PageTransitionHostTest, ChecksThatAScriptDrivenPopFollowsTheProgressAndFinishes) {
  PageStackView& stack = stackWith(2);
  EXPECT_EQ(*call("beginManualPop", {1}), (Value{{"topScreenTag", 3}, {"belowTopScreenTag", 2}, {"canStartTransition", true}}));
  // The answer comes back at once; pending work is drained before the transition is expected to be
  // running.
  drain();
  ASSERT_TRUE(stack.navigationController().isTransitioning());
  for (double progress : {0.2, 0.5, 0.8}) {
    ASSERT_TRUE(call("setManualPopProgress", {1, progress}).has_value());
    // A single frame has to be enough for the new progress to reach screen 3.
    stepFrames(1.0 / 60);
    auto samples = progressSamples(3);
    ASSERT_FALSE(samples.empty());
    EXPECT_NEAR(samples.back(), progress, 1e-9) << "no motion of its own: the progress is the script's";
  }
  ASSERT_TRUE(call("finishManualPop", {1, false}).has_value());
  settle();
  // The leaving screen 3 reports with c1 and the returning screen 2 with c0. The dismissal and the
  // stack's own finish event belong to a completed pop; the canceled one below has neither.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                             "2:transitionProgress(0,c0,f0)", "3:dismissed(1)", "3:disappear",
                             "3:transitionProgress(1,c1,f0)", "2:appear", "2:transitionProgress(1,c0,f0)",
                             "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 1u);
  EXPECT_FALSE(module_.isTransitionInProgress());
}

TEST_F(PageTransitionHostTest, ChecksThatACanceledScriptDrivenPopKeepsTheScreen) {
  PageStackView& stack = stackWith(2);
  ASSERT_TRUE(call("beginManualPop", {1}).has_value());
  ASSERT_TRUE(call("setManualPopProgress", {1, 0.7}).has_value());
  stepFrames(2.0 / 60);
  ASSERT_TRUE(call("finishManualPop", {1, true}).has_value());
  settle();
  // After the opening events a cancel adds just the gestureCancel of screen 3: nothing disappears,
  // and both controllers stay on the stack.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                             "2:transitionProgress(0,c0,f0)", "3:gestureCancel"}));
  EXPECT_EQ(depth(stack), 2u);
}

TEST_F(PageTransitionHostTest, ChecksThatOnlyOnePopCanStartAndOnlyWithTwoScreens) {
  stackWith(1);
  EXPECT_EQ(*call("beginManualPop", {1}), kNoTransition) << "one screen";
  // A second stack with its own tag, 10, holding enough screens to pop. The first stack's refusal
  // must not keep it from starting.
  PageStackView& second = makeStack(10);
  mount(second, makeScreen(11), 0);
  settle();
  mount(second, makeScreen(12), 1);
  settle();
  EXPECT_EQ((*call("beginManualPop", {10}))["canStartTransition"], true);
  // The pop begun on the line above is still open, so this call is turned down without disturbing
  // it; the finish that follows still works.
  EXPECT_EQ(*call("beginManualPop", {10}), kNoTransition) << "a second begin before the finish";
  ASSERT_TRUE(call("finishManualPop", {10, false}).has_value());
  settle();
  EXPECT_FALSE(module_.isTransitionInProgress());
}

TEST_F(PageTransitionHostTest, ChecksThatBlockSwipeBackHoldsUntilASuccessfulFinish) {
  // Three screens, because the test pops twice: the canceled pop keeps all three and the completed
  // one leaves two.
  PageStackView& stack = stackWith(3);
  ASSERT_TRUE(call("blockSwipeBack", {1}).has_value());
  EXPECT_TRUE(stack.gestures().isSwipeBackBlocked());
  ASSERT_TRUE(call("beginManualPop", {1}).has_value());
  ASSERT_TRUE(call("finishManualPop", {1, true}).has_value());
  settle();
  EXPECT_TRUE(stack.gestures().isSwipeBackBlocked()) << "a canceled pop keeps the block";
  ASSERT_TRUE(call("beginManualPop", {1}).has_value());
  ASSERT_TRUE(call("finishManualPop", {1, false}).has_value());
  settle();
  EXPECT_FALSE(stack.gestures().isSwipeBackBlocked());
  EXPECT_EQ(depth(stack), 2u);
}

TEST_F(PageTransitionHostTest, ChecksThatBadCallsThrowOrAreLoggedAndDoNothing) {
  PageStackView& stack = stackWith(2);
  struct Case {
    const char* name;
    ValueList arguments;
    const char* message;
  };
  // Each call is one argument short. The error must name the function and the number it needs.
  for (const auto& c : std::vector<Case>{{"beginManualPop", {}, "beginManualPop requires one argument"},
                                         {"setManualPopProgress", {1}, "setManualPopProgress requires two arguments"},
                                         {"finishManualPop", {1}, "finishManualPop requires two arguments"},
                                         {"blockSwipeBack", {}, "blockSwipeBack requires one argument"}}) {
    auto result = call(c.name, c.arguments);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message, c.message);
  }
  LogCapture logs;
  EXPECT_EQ(*call("beginManualPop", {2}), kNoTransition) << "a screen's tag is not a stack";
  EXPECT_EQ(*call("beginManualPop", {99}), kNoTransition);
  // Tag 2 exists but is a screen, so the log names its real type; tag 99 finds nothing. The
  // shorter text below matches both messages, hence two.
  EXPECT_EQ(logs.count(LogLevel::Error, "should be of type PageStackView but is PageView"), 1u);
  EXPECT_EQ(logs.count(LogLevel::Error, "should be of type PageStackView"), 2u);
  // A wrongly accepted pop might only start with pending work, so that is run before checking that
  // the stack is still.
  drain();
  EXPECT_FALSE(stack.navigationController().isTransitioning());
  // The module installs one host object and exports its functions there, leaving its constants
  // empty.
  EXPECT_EQ(moduleContext().hostObjects, (std::vector<std::string>{"PageTransitionHost"}));
  EXPECT_EQ(module_.constants(), Value::object());
}

}  // namespace
}  // namespace zol::testing
