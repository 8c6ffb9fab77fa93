// Back gestures of a PageStackView driven by a finger frame by frame (the swipeBack
// command's drag), the begin and release rules, and custom animations' timing.

#include <algorithm>

#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_touch_delivery.h"

#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/screens_control.h"
#include "screens/stack_gestures.h"
#include "screens/swipe_back_gesture.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

using Log = std::vector<std::string>;

// Each row gives the four response distances, a touch point and the layout direction, and expects
// whether the swipe may begin. The screen is 393 points wide in every row, so mirrored points are
// measured from x = 393.
TEST(SwipeRulesTest, ChecksWhereAFullScreenSwipeMayBegin) {
  struct Case {
    GestureResponseDistance distance;
    Point location;
    bool rightToLeft;
    bool begins;
  };
  const GestureResponseDistance none{};  // all four 0: only the very origin
  // A distance of -1 lifts the limit on its side: with four of them even (392, 851), next to the
  // far corner, may begin a swipe.
  const GestureResponseDistance unlimited{-1, -1, -1, -1};
  // The value 50 limits how far from the leading edge the finger may land. At x = 40 the swipe
  // begins and at x = 60 it does not; in a right-to-left layout x = 40 lies 393 - 40 = 353 points
  // from the leading edge and is refused.
  const GestureResponseDistance leftBand{-1, 50, -1, -1};
  for (const auto& c : std::vector<Case>{
           {none, {0, 0}, false, true},
           {none, {1, 0}, false, false},
           {none, {0, 400}, false, false},
           {unlimited, {200, 400}, false, true},
           {unlimited, {392, 851}, true, true},
           {leftBand, {40, 400}, false, true},
           {leftBand, {60, 400}, false, false},
           // Mirrored: 353 from the left is 40 from the leading (right) edge.
           {leftBand, {353, 400}, true, true},
           {leftBand, {40, 400}, true, false},
       }) {
    SCOPED_TRACE(::testing::Message() << c.location.x << "," << c.location.y << " rtl " << c.rightToLeft);
    EXPECT_EQ(swipeMayBeginAt(c.distance, c.location, 393, c.rightToLeft), c.begins);
  }
}

TEST(SwipeRulesTest, ChecksTheReleaseRuleWithAndWithoutVelocity) {
  struct Case {
    double translation;
    double velocity;
    // Turns the sign of the drag around. With it set, -235.8 points finish the pop and +235.8 do
    // not, the opposite of an ordinary push.
    bool slideFromLeft;
    bool finishes;
  };
  const double w = 393;
  for (const auto& c : std::vector<Case>{
           {0.4 * w, 0, false, false},
           {0.6 * w, 0, false, true},
           // 0.3 × velocity adds just over 10 % of the width.
           {0.4 * w, (0.1 * w + 1) / 0.3, false, true},
           {0.4 * w, (0.1 * w - 1) / 0.3, false, false},
           {0.6 * w, -1000, false, false},
           // Towards the leading edge for a screen that slides from the left.
           {-0.6 * w, 0, true, true},
           {0.6 * w, 0, true, false},
       }) {
    SCOPED_TRACE(::testing::Message() << c.translation << " v " << c.velocity << " left " << c.slideFromLeft);
    EXPECT_EQ(releasedSwipeFinishes(c.translation, c.velocity, w, c.slideFromLeft), c.finishes);
  }
}

// The two pans may run together only while neither has begun. Even then a rightward drag on a
// stack of two keeps them apart, because the stack could use it to go back.
TEST(SwipeRulesTest, ChecksWhenTheFullScreenPanRecognizesWithAScrollViewsPan) {
  struct Case {
    bool fullScreenBegan;
    bool scrollBegan;
    double translationX;
    // With one controller there is nothing to go back to, so the same 12 points to the right that
    // separate the pans on a stack of two leave them together here.
    std::size_t controllers;
    bool together;
  };
  for (const auto& c : std::vector<Case>{
           {false, false, 0, 2, true},
           {false, false, -12, 2, true},
           {false, false, 12, 2, false},  // moving back where the stack can go back
           {false, false, 12, 1, true},
           {true, false, -12, 2, false},
           {false, true, -12, 2, false},
       }) {
    SCOPED_TRACE(::testing::Message() << c.fullScreenBegan << c.scrollBegan << " x " << c.translationX << " n "
                                      << c.controllers);
    EXPECT_EQ(fullScreenPanRecognizesWithScrolling(c.fullScreenBegan, c.scrollBegan, c.translationX, c.controllers),
              c.together);
  }
}

class StackGesturesTest : public ScreensTest {
 protected:
  // Builds a stack whose screens have the tags 2, 3 and so on, from the root up, and gives
  // topProps to the last one only. With a count of 2 the root is 2 and the top is 3, which is what
  // the event logs and components.at(3) in the tests below rely on.
  PageStackView& stackWith(int count, Value topProps = Value::object()) {
    PageStackView& stack = makeStack();
    for (int i = 0; i < count; ++i) {
      PageView& screen = makeScreen(2 + i, i + 1 == count ? topProps : Value::object());
      mount(stack, screen, static_cast<std::size_t>(i));
      // Lets each push finish before the next screen is mounted, so a gesture later starts from a
      // stack at rest.
      settle();
    }
    // Drops the events of the setup, so that a test's log holds only what its own gesture caused.
    clearEvents();
    return stack;
  }
  // Leaves no component behind, children before parents, as the view layer does.
  void discardAll() {
    // Walks over a copy of the list, because removing a subview changes the list that the loop
    // would otherwise be iterating.
    for (const auto& subview : std::vector(root_->view().subviews())) subview->removeFromSuperview();
    while (!components_.empty()) components_.pop_back();
    // Empties the lookup by tag as well, since the next row of a table builds its screens with the
    // same tags 2 and 3.
    context_->components.clear();
    drain();
    clearEvents();
  }
  std::size_t depth(PageStackView& stack) { return stack.navigationController().viewControllers().size(); }

  // Drags as the swipeBack command does and returns its answer once the finger is up.
  Value swipe(Value command) {
    // Callers still have to settle afterwards: the answer comes when the finger is released, while
    // the pop, or its way back, may still be animating.
    auto request = parseSwipeBackRequest(command);
    EXPECT_TRUE(request.has_value());
    // Two layers: an empty optional means the command has not answered yet, while an Expected
    // without a value means it answered with an error.
    std::optional<Expected<Value>> answer;
    performSwipeBack(window_, dispatch(), *request, [&](Expected<Value> result) { answer = std::move(result); });
    // Stops at the first frame with an answer. The limit of 700 frames is about 11.7 seconds of
    // test time and keeps a command that stays silent from looping forever.
    for (int frame = 0; frame < 700 && !answer; ++frame) stepFrames(1.0 / 60);
    EXPECT_TRUE(answer.has_value());
    // Turns a failure into an ordinary Value with the error text, so a caller's comparison fails
    // and prints the reason instead of reading an answer that is not there.
    if (!answer || !answer->has_value()) return Value{{"error", answer ? answer->error().message : "no answer"}};
    return **answer;
  }
};

// Events of a pop from screen 3 to screen 2 in stack 1. In transitionProgress, c1 goes with the
// screen that leaves and c0 with the one that comes; f0 marks going back. The log keeps only
// progress 0 and 1; the values between them are read through progressSamples.
const Log kFinishedPop{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                       "2:transitionProgress(0,c0,f0)", "3:dismissed(1)", "3:disappear",
                       "3:transitionProgress(1,c1,f0)", "2:appear", "2:transitionProgress(1,c0,f0)",
                       "1:finishTransitioning"};
// An abandoned pop starts with the same four events and then ends with gestureCancel alone: no
// dismissed, no closing progress and no finishTransitioning.
const Log kAbandonedPop{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                        "2:transitionProgress(0,c0,f0)", "3:gestureCancel"};

// At 40 % the drag covers about 157 of 393 points, short of the 196.5 needed. A velocity of 200
// adds 0.3 × 200 = 60 and brings it to about 217, so the flicked rows pop.
TEST_F(StackGesturesTest, ChecksThatAnEdgeSwipeReleasedAtFortyPercentFinishesOnlyWithVelocity) {
  struct Case {
    const char* name;
    Value topProps;
    double velocity;
    bool finishes;
  };
  // Makes the drag drive the custom animation instead of the system one. Both kinds have to follow
  // the same release rule and send the same events.
  Value customOnSwipe{{"stackAnimation", "simple_push"}, {"customAnimationOnSwipe", true}};
  for (const auto& c : std::vector<Case>{
           {"system, still", Value::object(), 0, false},
           {"system, flicked", Value::object(), 200, true},
           {"custom on swipe, still", customOnSwipe, 0, false},
           {"custom on swipe, flicked", customOnSwipe, 200, true},
       }) {
    SCOPED_TRACE(c.name);
    PageStackView& stack = stackWith(2, c.topProps);
    Value answer = swipe({{"edge", true}, {"to", 0.4}, {"velocity", c.velocity}, {"frames", 12}});
    EXPECT_EQ(answer, (Value{{"began", true}, {"finished", c.finishes}}));
    EXPECT_FALSE(progressSamples(3).empty()) << "the drag moved the transition frame by frame";
    // The log is complete only after the released transition has run out, forwards or back.
    settle();
    EXPECT_EQ(eventLog(), c.finishes ? kFinishedPop : kAbandonedPop);
    EXPECT_EQ(depth(stack), c.finishes ? 1u : 2u);
    discardAll();
  }
}

TEST_F(StackGesturesTest, ChecksThatTheDragScrubsTheCustomAnimationUntilRelease) {
  PageStackView& stack = stackWith(2, {{"stackAnimation", "simple_push"}, {"customAnimationOnSwipe", true}});
  // Thirty frames make a drag of half a second. The command is started directly, not through
  // swipe(), because the test has to look at the screen while the finger is still down.
  auto request = parseSwipeBackRequest(Value{{"to", 0.45}, {"frames", 30}});
  ASSERT_TRUE(request.has_value());
  std::optional<Expected<Value>> answer;
  performSwipeBack(window_, dispatch(), *request, [&](Expected<Value> result) { answer = std::move(result); });
  // After 16 of 30 frames the finger has covered 16/30 × 0.45 = 0.24 of the width, about 94
  // points, which the tolerance below around 98 allows for.
  stepFrames(16.0 / 60);
  // Reads the presentation values, which show where the screen is drawn at this moment of the
  // animation.
  UIView& leaving = static_cast<PageView*>(context_->components.at(3))->view();
  double halfway = leaving.presentation().transform.tx;
  // Half-way through the drag the finger is at about a quarter of the width.
  EXPECT_NEAR(halfway, 393 * 0.25, 393 * 0.05);
  // That makes 26 of 30 frames, so the finger is still down: no answer may have arrived, and the
  // transition has to be waiting for the release.
  stepFrames(10.0 / 60);
  EXPECT_GT(leaving.presentation().transform.tx, halfway) << "the screen follows the finger";
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(stack.navigationController().isTransitioning()) << "no animation ends on its own while scrubbed";
  while (!answer) stepFrames(1.0 / 60);
  settle();
  EXPECT_EQ(depth(stack), 2u) << "released before half the width without velocity";
}

// These swipes start away from the edge, so the edge recognizer is out of play. The first row
// leaves out gestureResponseDistance and shows that its default of 0 refuses a mid-screen start
// even with the full-screen swipe enabled.
TEST_F(StackGesturesTest, ChecksWhichRecognizerMayBeginAFullScreenSwipe) {
  struct Case {
    const char* name;
    Value topProps;
    bool began;
  };
  for (const auto& c : std::vector<Case>{
           {"response distance 0 everywhere", {{"fullScreenSwipeEnabled", "true"}}, false},
           {"response distance -1 everywhere",
            {{"fullScreenSwipeEnabled", "true"},
             {"gestureResponseDistance", {{"start", -1}, {"end", -1}, {"top", -1}, {"bottom", -1}}}},
            true},
           {"undefined before iOS 26",
            {{"gestureResponseDistance", {{"start", -1}, {"end", -1}, {"top", -1}, {"bottom", -1}}}},
            false},
           {"gesture disabled",
            {{"fullScreenSwipeEnabled", "true"},
             {"gestureEnabled", false},
             {"gestureResponseDistance", {{"start", -1}, {"end", -1}, {"top", -1}, {"bottom", -1}}}},
            false},
       }) {
    SCOPED_TRACE(c.name);
    PageStackView& stack = stackWith(2, c.topProps);
    // Released at 0.3 without velocity, well short of half the width. The stack therefore keeps
    // two screens in every row, and only "began" tells the rows apart.
    Value answer = swipe({{"edge", false}, {"to", 0.3}, {"velocity", 0}, {"frames", 6}});
    EXPECT_EQ(answer["began"], c.began);
    settle();
    EXPECT_EQ(depth(stack), 2u);
    discardAll();
  }
}

TEST_F(StackGesturesTest, ChecksThatAFullScreenSwipePlaysTheSimplePushAndPops) {
  PageStackView& stack = stackWith(2, {{"stackAnimation", "fade"},
                                       {"fullScreenSwipeEnabled", "true"},
                                       {"gestureResponseDistance", {{"start", -1}, {"end", -1}, {"top", -1}, {"bottom", -1}}}});
  // The first swipe stops short on purpose: 0.45 × 393 is about 177, below 196.5. The second one
  // then runs on the same stack and shows that an abandoned swipe leaves it able to pop.
  Value answer = swipe({{"edge", false}, {"to", 0.45}, {"velocity", 0}, {"frames", 10}});
  EXPECT_EQ(answer, (Value{{"began", true}, {"finished", false}}));
  settle();
  // Removes the events of the abandoned swipe, so the log compared below belongs to the second
  // one.
  clearEvents();
  // From mid-screen, dragged past the middle of the width.
  answer = swipe({{"edge", false}, {"to", 0.49}, {"velocity", 300}, {"frames", 10}});
  EXPECT_EQ(answer, (Value{{"began", true}, {"finished", true}}));
  settle();
  EXPECT_EQ(eventLog(), kFinishedPop);
  EXPECT_EQ(depth(stack), 1u);
}

TEST_F(StackGesturesTest, ChecksThatALiftedFingerCancelsTheSwipe) {
  PageStackView& stack = stackWith(2);
  // At 0.9 of the width an ordinary release would finish the pop, so only the cancelled touch can
  // explain why the screen stays.
  Value answer = swipe({{"to", 0.9}, {"cancel", true}, {"frames", 8}});
  EXPECT_EQ(answer, (Value{{"began", true}, {"finished", false}}));
  settle();
  EXPECT_EQ(eventLog(), kAbandonedPop);
  EXPECT_EQ(depth(stack), 2u);
}

// The drag covers about 275 points to the left. The release rule reads that as progress for this
// animation, and the events are the same as for a pop dragged to the right.
TEST_F(StackGesturesTest, ChecksThatASlideFromLeftScreenPopsByDraggingTowardsTheLeadingEdge) {
  PageStackView& stack = stackWith(2, {{"stackAnimation", "slide_from_left"}, {"customAnimationOnSwipe", true}});
  // The drag starts at the right edge and moves left: the screen slides back out left.
  Value answer = swipe({{"to", 0.7}, {"frames", 10}});
  EXPECT_EQ(answer, (Value{{"began", true}, {"finished", true}}));
  settle();
  EXPECT_EQ(eventLog(), kFinishedPop);
  EXPECT_EQ(depth(stack), 1u);
}

TEST_F(StackGesturesTest, ChecksThatNoSwipeBeginsOnASingleScreenOrWhileBlocked) {
  PageStackView& stack = stackWith(1);
  // An empty command is valid, as each field of the swipe has a default.
  auto request = parseSwipeBackRequest(Value::object());
  std::optional<Expected<Value>> answer;
  performSwipeBack(window_, dispatch(), *request, [&](Expected<Value> result) { answer = std::move(result); });
  // Checked without stepping a frame: the refusal comes during the call itself, and as an error
  // rather than as an answer with "began" false.
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value()) << "one screen: nothing to swipe back to";

  mount(stack, makeScreen(3), 1);
  settle();
  clearEvents();
  // From here the stack has two screens and could go back, so the block alone stops the swipe. In
  // this case the command does answer, with "began" false, and no screen hears of a transition.
  stack.gestures().blockSwipeBack();
  EXPECT_EQ(swipe({{"to", 0.9}, {"frames", 5}})["began"], false);
  settle();
  EXPECT_TRUE(eventLog().empty());
}

TEST_F(StackGesturesTest, ChecksThatBadSwipeFieldsAreRefused) {
  // Each command is wrong in a single field: above the range, of the wrong type, zero, or a
  // fraction where whole frames are needed.
  for (const Value& command : {Value{{"to", 1.5}}, Value{{"to", "far"}}, Value{{"frames", 0}}, Value{{"frames", 2.5}},
                               Value{{"edge", 1}}, Value{{"velocity", "fast"}}, Value{{"cancel", "yes"}}}) {
    SCOPED_TRACE(command.dump());
    EXPECT_FALSE(parseSwipeBackRequest(command).has_value());
  }
}

// How long a custom push takes, in frames of the platform clock.
TEST_F(StackGesturesTest, ChecksTheDurationOfCustomAnimations) {
  struct Case {
    const char* animation;
    // A negative duration selects the default of 0.5 seconds and 0 skips the animation. With
    // "none" the value is ignored, so 800 still takes no time.
    int durationMs;
    double seconds;
  };
  for (const auto& c : std::vector<Case>{
           {"simple_push", -5, 0.5},
           {"fade", 0, 0},
           {"none", 800, 0},
           {"slide_from_bottom", 300, 0.3},
           {"fade_from_bottom", 350, 0.35},
       }) {
    SCOPED_TRACE(c.animation);
    PageStackView& stack = stackWith(1);
    // Mounted here and not by stackWith, which would settle the push before its frames could be
    // counted.
    mount(stack, makeScreen(3, {{"stackAnimation", c.animation}, {"transitionDuration", c.durationMs}}), 1);
    // Starts the push without spending animation time on it. Without this the loop below could see
    // a stack that is not moving yet and count no frames.
    drain();
    int frames = 0;
    // Counts the frames until the push ends: 300 ms gives about 18, 350 ms about 21. The limit of
    // 120 frames, two seconds, ends the loop if a transition does not.
    while (stack.navigationController().isTransitioning() && frames < 120) {
      dispatch().advance(CADisplayLink::kFrameInterval);
      ++frames;
    }
    // Allows one and a half frames either way, since a transition can only be seen to end on a
    // whole frame.
    EXPECT_NEAR(frames / 60.0, c.seconds, 1.5 / 60);
    EXPECT_EQ(depth(stack), 2u);
    // Whatever the animation moved or faded has to be back at its resting value, or the new screen
    // would stay shifted or see-through.
    UIView& arrived = stack.navigationController().topViewController()->view();
    EXPECT_EQ(arrived.presentation().transform, Transform::identity());
    EXPECT_EQ(arrived.presentation().alpha, 1);
    discardAll();
  }
}

TEST_F(StackGesturesTest, ChecksThatAPreventedPopWithACustomAnimationIsCancelledAfterTenMilliseconds) {
  PageStackView& stack = stackWith(2, {{"preventNativeDismiss", true}, {"stackAnimation", "slide_from_bottom"}});
  ASSERT_TRUE(tapBack(*window_).has_value());
  drain();
  // One millisecond before the cancellation is due. The pop has really begun by now, so both
  // screens have received their first events.
  dispatch().advance(std::chrono::milliseconds(9));
  EXPECT_TRUE(eventLog().size() == 4u) << "only the will-events before the cancellation";
  dispatch().advance(std::chrono::milliseconds(1));
  settle();
  // Here nativeDismissCancelled comes before gestureCancel. A refused modal dismissal sends the
  // two in the opposite order.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "2:willAppear",
                             "2:transitionProgress(0,c0,f0)", "3:nativeDismissCancelled(1)", "3:gestureCancel"}));
  EXPECT_EQ(depth(stack), 2u);
  EXPECT_FALSE(stack.navigationController().isTransitioning());
}

// Lifts the limits on where a swipe may start, so in the tests below the scroll view, not the
// touch point, decides what a mid-screen drag does.
const Value kFullScreenEverywhere{
    {"fullScreenSwipeEnabled", "true"},
    {"gestureResponseDistance", {{"start", -1}, {"end", -1}, {"top", -1}, {"bottom", -1}}}};

class StackScrollTest : public StackGesturesTest {
 protected:
  // A scroll view over the whole top screen, scrolled to (500, 500) of `content`.
  UIScrollView& scrollOnTop(Size content) {
    UIView& screen = static_cast<PageView*>(context_->components.at(3))->view();
    auto scroll = std::make_shared<UIScrollView>(Rect{Point{0, 0}, screen.bounds().size});
    scroll->setContentSize(content);
    // Scrolling to the middle leaves room on both sides, so a drag of 236 points is not cut short
    // by the end of the content. The minimum keeps the offset in range: content as wide as the
    // screen gives 393 - 393 = 0.
    scroll->setContentOffset({std::min(500.0, content.width - screen.bounds().size.width),
                              std::min(500.0, content.height - screen.bounds().size.height)});
    screen.addSubview(scroll);
    // The view that received the scroll view as a subview keeps it alive, so the reference holds
    // only while that screen does.
    return *scroll;
  }
};

TEST_F(StackScrollTest, ChecksWhetherABackSwipeOverAScrollViewScrollsOrGoesBack) {
  struct Case {
    const char* name;
    Value topProps;
    Size content;
    bool edge;
    bool wentBack;
    double scrolledX;  // how far the content moved sideways
  };
  const double w = 393;
  // In the last row the content is exactly as wide as the screen and has nothing to scroll
  // sideways, which leaves the drag to the stack. From the edge the stack wins even over a wide
  // list.
  for (const auto& c : std::vector<Case>{
           {"from the edge over a wide list: back", Value::object(), {3000, 852}, true, true, 0},
           {"from the edge with full-screen swipe: back", kFullScreenEverywhere, {3000, 852}, true, true, 0},
           {"mid-screen over a wide list: it scrolls", kFullScreenEverywhere, {3000, 852}, false, false, 0.6 * w},
           {"mid-screen over a tall list: back", kFullScreenEverywhere, {393, 3000}, false, true, 0},
       }) {
    SCOPED_TRACE(c.name);
    PageStackView& stack = stackWith(2, c.topProps);
    UIScrollView& scroll = scrollOnTop(c.content);
    Point before = scroll.contentOffset();
    // Dragged to 0.6, past half the width, so each swipe that begins also pops; wentBack can
    // therefore stand for both "began" and the final depth.
    Value answer = swipe({{"edge", c.edge}, {"to", 0.6}, {"velocity", 0}, {"frames", 12}});
    EXPECT_EQ(answer["began"], c.wentBack);
    // A finger moving right lowers the content offset, hence before minus after. The full 0.6 ×
    // 393 = 236 points have to arrive in the list.
    EXPECT_NEAR(before.x - scroll.contentOffset().x, c.scrolledX, 1);
    EXPECT_EQ(scroll.contentOffset().y, before.y);
    settle();
    EXPECT_EQ(depth(stack), c.wentBack ? 1u : 2u);
    discardAll();
  }
}

TEST_F(StackScrollTest, ChecksThatScrollingDownAListNeverStartsAPop) {
  PageStackView& stack = stackWith(2, kFullScreenEverywhere);
  UIScrollView& scroll = scrollOnTop({393, 3000});
  Rect frame = frameInWindow(scroll);
  Point finger{frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
  // Feeds the touches in by hand, because this drag is mostly vertical, unlike that of the swipe
  // command.
  UITouchDelivery delivery(*window_, dispatch().clock());
  ASSERT_TRUE(delivery.began(1, finger).has_value());
  for (int frameIndex = 1; frameIndex <= 10; ++frameIndex) {
    // Moves the clock before each touch, so the ten moves are spread over ten frames instead of
    // sharing one moment.
    stepFrames(1.0 / 60);
    // Mostly up, drifting right: the drift must not turn into a swipe back.
    ASSERT_TRUE(delivery.moved(1, {finger.x + 3.0 * frameIndex, finger.y - 20.0 * frameIndex}).has_value());
  }
  EXPECT_TRUE(scroll.isDragging());
  // The list started at 500 and the finger moved 10 × 20 = 200 points up, so the whole travel
  // reaches the content.
  EXPECT_EQ(scroll.contentOffset().y, 500 + 200);
  EXPECT_FALSE(stack.navigationController().isTransitioning());
  // Lifts the finger where the last move left it, 10 × 3 = 30 to the right and 200 up, so the
  // release adds no movement of its own.
  ASSERT_TRUE(delivery.ended(1, {finger.x + 30, finger.y - 200}).has_value());
  settle();
  EXPECT_TRUE(eventLog().empty());
  EXPECT_EQ(depth(stack), 2u);
}

}  // namespace
}  // namespace zol::testing
