// Pushes, pops, replacements and back-button pops of a PageStackView, with the exact
// event sequences the script application hears.

#include <algorithm>

#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/screens_control.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

using Log = std::vector<std::string>;

// Drives a PageStackView by declaring and removing screens, or through back taps and swipes, then
// compares what was heard with an exact ordered list. Changes made without a settle() between them
// are applied together, and settle() lets the transitions they start run to their end. Entries
// begin with the sender's tag, where 1 is the stack itself. In transitionProgress, c1 marks the
// leaving screen and c0 the arriving one, while f1 goes with a push and f0 with a pop. Setup
// events are cleared first, so the lists hold just what the tested step caused.
class StackNavigationTest : public ScreensTest {
 protected:
  // A stack with screens 2..(1+count) declared and shown, events cleared.
  PageStackView& stackWith(int count, Value props = Value::object()) {
    PageStackView& stack = makeStack();
    for (int i = 0; i < count; ++i) {
      // Tags start at 2 because the stack has tag 1, so stackWith(3) declares screens 2, 3 and 4
      // at indices 0, 1 and 2.
      PageView& screen = makeScreen(2 + i, props);
      mount(stack, screen, static_cast<std::size_t>(i));
      // Settling inside the loop pushes the screens one at a time. Without it they would be
      // declared together and go in as a single push.
      settle();
    }
    clearEvents();
    return stack;
  }
  // The cast is unchecked, so the tag must belong to a PageView; the stack's own tag 1 must not be
  // passed.
  PageView& screen(int tag) { return *static_cast<PageView*>(context_->components.at(tag)); }
  std::size_t depth(PageStackView& stack) { return stack.navigationController().viewControllers().size(); }
};

TEST_F(StackNavigationTest, ChecksThatTheRootScreenAppearsWhenTheStackAttaches) {
  PageStackView& stack = makeStack();
  mount(stack, makeScreen(2), 0);
  settle();
  // The stack attached with its placeholder before the screen arrived: the screen
  // replaces it without animation, moving to its parent.
  EXPECT_EQ(eventLog(), (Log{"2:willAppear", "2:transitionProgress(0,c0,f1)", "2:appear",
                             "2:transitionProgress(1,c0,f1)", "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 1u);
  EXPECT_EQ(stack.navigationController().parentViewController(), root_.get());
}

TEST_F(StackNavigationTest, ChecksThatAPushSendsBothScreensTheirEventsInUIKitOrder) {
  PageStackView& stack = stackWith(1);
  mount(stack, makeScreen(3), 1);
  settle();
  EXPECT_EQ(eventLog(), (Log{"2:willDisappear", "2:transitionProgress(0,c1,f1)", "3:willAppear",
                             "3:transitionProgress(0,c0,f1)", "2:disappear", "2:transitionProgress(1,c1,f1)",
                             "3:appear", "3:transitionProgress(1,c0,f1)", "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 2u);
}

TEST_F(StackNavigationTest, ChecksThatProgressIsSampledOncePerFrameBetweenZeroAndOne) {
  PageStackView& stack = stackWith(1);
  mount(stack, makeScreen(3), 1);
  settle();
  // Both sides of the push are sampled, the leaving screen 2 as well as the arriving screen 3.
  // About 21 frames fit in 0.35 s, which leaves some 19 samples, and the bounds of 15 and 22 allow
  // for frame timing.
  for (int tag : {2, 3}) {
    auto samples = progressSamples(tag);
    SCOPED_TRACE(tag);
    // 0.35 s at 60 frames per second, less the first and last frames.
    EXPECT_GE(samples.size(), 15u);
    EXPECT_LE(samples.size(), 22u);
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
    // Sorted order still permits equal neighbours, so this separate check is what rules out a
    // value being sent twice in a row.
    EXPECT_EQ(std::adjacent_find(samples.begin(), samples.end()), samples.end()) << "only changed values are sent";
  }
}

TEST_F(StackNavigationTest, ChecksThatRemovingTheTopScreenPopsWithDismissedBeforeDisappear) {
  PageStackView& stack = stackWith(2);
  unmount(stack, screen(3));
  settle();
  // The dismissal is reported before the leaving screen's disappear, and the stack's
  // finishTransitioning closes the list after both screens have reached progress 1.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                             "2:transitionProgress(0,c0,f0)", "3:dismissed(1)", "3:disappear",
                             "3:transitionProgress(1,c1,f0)", "2:appear", "2:transitionProgress(1,c0,f0)",
                             "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 1u);
}

TEST_F(StackNavigationTest, ChecksThatTapBackPopsAndReportsTheUserDismissal) {
  PageStackView& stack = stackWith(3);
  // Nothing is unmounted here: the native side pops screen 4 while it is still declared, and the
  // events have the same order as for a pop that the declaration asked for.
  auto answer = tapBack(*window_);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  settle();
  EXPECT_EQ(eventLog(), (Log{"4:willDisappear", "4:transitionProgress(0,c1,f0)", "3:willAppear",
                             "3:transitionProgress(0,c0,f0)", "4:dismissed(1)", "4:disappear",
                             "4:transitionProgress(1,c1,f0)", "3:appear", "3:transitionProgress(1,c0,f0)",
                             "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 2u);
}

TEST_F(StackNavigationTest, ChecksThatAScreenTheUserDismissedIsNotPushedAgain) {
  PageStackView& stack = stackWith(2);
  ASSERT_TRUE(tapBack(*window_).has_value());
  settle();
  // Screen 3 is popped but still declared, so a plain comparison of declared and shown screens
  // would push it again. The forced reconcile() proves that the dismissal is remembered, since the
  // depth stays 1.
  stack.reconcile();
  settle();
  EXPECT_EQ(depth(stack), 1u);
}

TEST_F(StackNavigationTest, ChecksThatReattachmentCanBeAllowed) {
  PageStackView& stack = stackWith(2);
  // The property has to be off before the back tap. The same reconcile() then finds screen 3
  // declared but not shown and pushes it again, giving depth 2.
  stack.updateProps({{"iosPreventReattachmentOfDismissedScreens", false}});
  ASSERT_TRUE(tapBack(*window_).has_value());
  settle();
  stack.reconcile();
  settle();
  EXPECT_EQ(depth(stack), 2u);
}

// Example: {3, 2, 2} starts with screens 2 to 5 and removes 5 and 4. Screen 5 leaves, screen 3
// appears, and 5 reports dismissed(2).
struct MultiPopCase {
  int declared;  // screens above the root
  int removed;   // removed from the top in one transaction
  int dismissCount;
};

class MultiScreenPopTest : public StackNavigationTest, public ::testing::WithParamInterface<MultiPopCase> {};

TEST_P(MultiScreenPopTest, ChecksThatTheLeavingTopReportsHowManyDeclaredScreensAreGone) {
  const auto& c = GetParam();
  PageStackView& stack = stackWith(1 + c.declared);
  // Removal runs from the top downwards with no settle() between the calls, so the stack sees one
  // change and makes one pop instead of several.
  for (int i = 0; i < c.removed; ++i) unmount(stack, screen(2 + c.declared - i));
  settle();
  int top = 2 + c.declared;
  int below = top - c.removed;
  // Screens removed from between top and below must send nothing at all; the count in the top
  // screen's dismissed event is the one trace of them.
  EXPECT_EQ(eventLog(),
            (Log{std::to_string(top) + ":willDisappear", std::to_string(top) + ":transitionProgress(0,c1,f0)",
                 std::to_string(below) + ":willAppear", std::to_string(below) + ":transitionProgress(0,c0,f0)",
                 std::to_string(top) + ":dismissed(" + std::to_string(c.dismissCount) + ")",
                 std::to_string(top) + ":disappear", std::to_string(top) + ":transitionProgress(1,c1,f0)",
                 std::to_string(below) + ":appear", std::to_string(below) + ":transitionProgress(1,c0,f0)",
                 "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), static_cast<std::size_t>(1 + c.declared - c.removed));
}

INSTANTIATE_TEST_SUITE_P(Pops, MultiScreenPopTest,
                         ::testing::Values(MultiPopCase{1, 1, 1}, MultiPopCase{2, 2, 2}, MultiPopCase{3, 3, 3},
                                           MultiPopCase{3, 2, 2}));

// With no replaceAnimation given, a replacement runs as a pop: both screens report f0, and the old
// root is dismissed although the depth is 1 before and after.
TEST_F(StackNavigationTest, ChecksThatReplacingTheRootWithPopHidesTheBackButtonAndSlidesAway) {
  PageStackView& stack = stackWith(1);
  // The controller is fetched while screen 2 is still mounted, because its navigation item is
  // inspected after the replacement has finished.
  PageController* oldRoot = screen(2).controller();
  unmount(stack, screen(2));
  mount(stack, makeScreen(3), 0);
  settle();
  EXPECT_TRUE(oldRoot->navigationItem().hidesBackButton);
  EXPECT_EQ(eventLog(), (Log{"2:willDisappear", "2:transitionProgress(0,c1,f0)", "3:willAppear",
                             "3:transitionProgress(0,c0,f0)", "2:dismissed(1)", "2:disappear",
                             "2:transitionProgress(1,c1,f0)", "3:appear", "3:transitionProgress(1,c0,f0)",
                             "1:finishTransitioning"}));
  ASSERT_EQ(depth(stack), 1u);
  EXPECT_EQ(stack.navigationController().topViewController(), screen(3).controller());
}

TEST_F(StackNavigationTest, ChecksThatReplacingTheRootWithPushSetsTheNewRootAnimated) {
  PageStackView& stack = stackWith(1);
  unmount(stack, screen(2));
  mount(stack, makeScreen(3, {{"replaceAnimation", "push"}}), 0);
  settle();
  // The direction flag differs between the two screens here: the old root still leaves with f0 and
  // dismissed(1), while the new one arrives with f1.
  EXPECT_EQ(eventLog(), (Log{"2:willDisappear", "2:transitionProgress(0,c1,f0)", "3:willAppear",
                             "3:transitionProgress(0,c0,f1)", "2:dismissed(1)", "2:disappear",
                             "2:transitionProgress(1,c1,f0)", "3:appear", "3:transitionProgress(1,c0,f1)",
                             "1:finishTransitioning"}));
  EXPECT_FALSE(progressSamples(3).empty()) << "animated because the old root was on screen";
}

TEST_F(StackNavigationTest, ChecksThatScreensDeclaredTogetherArePushedAsOneWithOnlyTheTopAppearing) {
  PageStackView& stack = stackWith(1);
  // Tags 3, 4 and 5 go to indices 1, 2 and 3. Screens 3 and 4 end up in the stack, hence depth 4,
  // but send no events because they are never shown.
  for (int tag : {3, 4, 5}) mount(stack, makeScreen(tag), static_cast<std::size_t>(tag - 2));
  settle();
  EXPECT_EQ(eventLog(), (Log{"2:willDisappear", "2:transitionProgress(0,c1,f1)", "5:willAppear",
                             "5:transitionProgress(0,c0,f1)", "2:disappear", "2:transitionProgress(1,c1,f1)",
                             "5:appear", "5:transitionProgress(1,c0,f1)", "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 4u);
}

TEST_F(StackNavigationTest, ChecksThatChangesDuringATransitionAreAppliedOnceItEnds) {
  PageStackView& stack = stackWith(1);
  mount(stack, makeScreen(3), 1);
  // At 0.1 s the first push is still under way, and the further 0.05 s brings it to 0.15 s of 0.35
  // s. The declared third screen must therefore not be in the stack yet.
  stepFrames(0.1);
  mount(stack, makeScreen(4), 2);
  stepFrames(0.05);
  EXPECT_EQ(depth(stack), 2u) << "the second push waits";
  settle();
  EXPECT_EQ(depth(stack), 3u);
  EXPECT_EQ(stack.navigationController().topViewController(), screen(4).controller());
}

TEST_F(StackNavigationTest, ChecksThatActivityStateZeroLeavesAScreenOutAndTwoBringsItBack) {
  PageStackView& stack = stackWith(1);
  // Activity state 0 keeps the screen declared but out of the navigation controller. Raising it to
  // 2 pushes it without a new mount.
  PageView& later = makeScreen(3, {{"activityState", 0}});
  mount(stack, later, 1);
  settle();
  EXPECT_EQ(depth(stack), 1u);
  later.updateProps({{"activityState", 2}});
  settle();
  EXPECT_EQ(depth(stack), 2u);
}

TEST_F(StackNavigationTest, ChecksThatAModalFirstChildBecomesThePushedRoot) {
  PageStackView& stack = makeStack();
  mount(stack, makeScreen(2, {{"stackPresentation", "modal"}}), 0);
  settle();
  EXPECT_EQ(depth(stack), 1u);
  EXPECT_EQ(stack.navigationController().topViewController(), screen(2).controller());
  // A modal would normally be presented from a controller, so the missing presentation on the root
  // shows that the screen really went into the stack.
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(StackNavigationTest, ChecksThatPreventNativeDismissCancelsTheBackButtonPop) {
  PageStackView& stack = stackWith(1);
  mount(stack, makeScreen(3, {{"preventNativeDismiss", true}}), 1);
  settle();
  // The push of screen 3 left its own events in the log; without clearing them the list below
  // would not start at the back tap.
  clearEvents();
  ASSERT_TRUE(tapBack(*window_).has_value());
  settle();
  // The pop begins and sends its will events before it is refused. No disappear, appear or
  // finishTransitioning follows, and the tap itself still counts as delivered.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                             "2:transitionProgress(0,c0,f0)", "3:nativeDismissCancelled(1)", "3:gestureCancel"}));
  EXPECT_EQ(depth(stack), 2u);
  EXPECT_EQ(stack.navigationController().topViewController(), screen(3).controller());
}

TEST_F(StackNavigationTest, ChecksThatAnAbandonedSwipeBackSendsOnlyGestureCancel) {
  PageStackView& stack = stackWith(2);
  auto swipe = stack.navigationController().beginInteractivePop();
  ASSERT_TRUE(swipe);
  for (double p : {0.1, 0.2, 0.3, 0.4}) {
    swipe->updateInteractiveTransition(p);
    // A frame has to pass after each update, so that the new progress can be sampled before the
    // next value replaces it.
    stepFrames(1.0 / 60);
  }
  swipe->cancelInteractiveTransition();
  settle();
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                             "2:transitionProgress(0,c0,f0)", "3:gestureCancel"}));
  EXPECT_FALSE(progressSamples(3).empty());
  EXPECT_EQ(depth(stack), 2u) << "both screens stay";
}

TEST_F(StackNavigationTest, ChecksThatAFinishedSwipeBackDismissesWithCountOne) {
  PageStackView& stack = stackWith(3);
  auto swipe = stack.navigationController().beginInteractivePop();
  ASSERT_TRUE(swipe);
  // The finger stops at 0.6, and finishInteractiveTransition() leaves the remaining part to run
  // during settle(). The result must equal that of a back tap.
  swipe->updateInteractiveTransition(0.6);
  stepFrames(2.0 / 60);
  swipe->finishInteractiveTransition();
  settle();
  EXPECT_EQ(eventLog(), (Log{"4:willDisappear", "4:transitionProgress(0,c1,f0)", "3:willAppear",
                             "3:transitionProgress(0,c0,f0)", "4:dismissed(1)", "4:disappear",
                             "4:transitionProgress(1,c1,f0)", "3:appear", "3:transitionProgress(1,c0,f0)",
                             "1:finishTransitioning"}));
  EXPECT_EQ(depth(stack), 2u);
}

TEST_F(StackNavigationTest, ChecksThatStackAnimationNonePushesWithoutMotion) {
  PageStackView& stack = stackWith(1);
  mount(stack, makeScreen(3, {{"stackAnimation", "none"}}), 1);
  drain();
  // settle() would hide the difference by letting an animation finish. One millisecond is far too
  // short for a 0.35 s push, so being done by now means that none was run.
  dispatch().advance(std::chrono::milliseconds(1));
  EXPECT_EQ(depth(stack), 2u);
  EXPECT_FALSE(stack.navigationController().isTransitioning());
  EXPECT_TRUE(progressSamples(3).empty());
}

TEST_F(StackNavigationTest, ChecksThatACustomAnimationLastsTheGivenDuration) {
  PageStackView& stack = stackWith(1);
  mount(stack, makeScreen(3, {{"stackAnimation", "fade"}, {"transitionDuration", 200}}), 1);
  // The duration is in milliseconds. At 0.15 s the fade must still run and at 0.25 s it must be
  // over, a moment at which an ordinary 0.35 s push would still be moving.
  stepFrames(0.15);
  EXPECT_TRUE(stack.navigationController().isTransitioning());
  stepFrames(0.1);
  EXPECT_FALSE(stack.navigationController().isTransitioning());
}

}  // namespace
}  // namespace zol::testing
