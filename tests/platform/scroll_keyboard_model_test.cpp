// The UIKit model's scroll view under a finger, its software keyboard's notifications
// and the long press, on the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/testing/manual_dispatch.h"
#include "platform/uikit/ui_keyboard.h"
#include "platform/uikit/ui_long_press_gesture_recognizer.h"
#include "platform/uikit/ui_refresh_control.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

// Keeps two lists with separate indexes: calls takes all three callbacks, offsets only the scroll
// ones, so offsets[1] is the second scroll whatever else was called between.
struct RecordingDelegate : UIScrollViewDelegate {
  std::vector<std::string> calls;
  std::vector<Point> offsets;
  void scrollViewDidScroll(UIScrollView& scroll) override {
    calls.push_back("didScroll");
    offsets.push_back(scroll.contentOffset());
  }
  void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(UIScrollView&, bool) override { calls.push_back("didEndDragging"); }
};

struct DragCase {
  const char* name;
  bool bounces;
  bool withRefreshControl;
  Point target;
  Point expectedPeak;  // furthest the content went during the drag
  Point expectedRest;
  bool expectRefresh;
};

class ScrollViewDragTest : public ::testing::TestWithParam<DragCase> {
 protected:
  ManualDispatch dispatch;
  // Built from the dispatch's main queue, so it must stay declared after dispatch; members are
  // destroyed in reverse, which takes the installation away first.
  UIRunLoop::Installation runLoop{dispatch.mainQueue()};
};

// Each case drags through two content offsets, halfway and then the target. The content is 1000
// high in a view of 200, so the largest resting offset is 800. A target of 900 is reached when
// bouncing and then falls back to 800; without bouncing the drag itself stops at 800.
TEST_P(ScrollViewDragTest, checksWhereADragTakesTheContentAndWhereItRests) {
  const DragCase& param = GetParam();
  auto scroll = std::make_shared<UIScrollView>(Rect::make(0, 0, 100, 200));
  scroll->setContentSize(Size{100, 1000});
  scroll->setBounces(param.bounces);
  RecordingDelegate delegate;
  scroll->setDelegate(&delegate);
  int refreshes = 0;
  if (param.withRefreshControl) {
    auto control = std::make_shared<UIRefreshControl>();
    control->addAction([&](UIControl&) { ++refreshes; });
    scroll->addSubview(control);
  }

  ASSERT_TRUE(scroll->drag({Point{0, param.target.y / 2}, param.target}));
  EXPECT_EQ(delegate.calls.front(), "willBeginDragging");
  // Relies on one scroll callback per drag point: offsets[0] is the halfway point, 450 for a
  // target of 900, and offsets[1] the furthest one.
  EXPECT_EQ(delegate.offsets[1], param.expectedPeak);
  EXPECT_EQ(scroll->contentOffset(), param.expectedRest);
  // Of the two pulls in the table, 80 points fires the control and 50 doesn't, so the trigger
  // distance lies between them.
  EXPECT_EQ(refreshes, param.expectRefresh ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollViewDragTest,
    ::testing::Values(
        DragCase{"insideTheContent", true, false, {0, 300}, {0, 300}, {0, 300}, false},
        DragCase{"pastTheEndBounces", true, false, {0, 900}, {0, 900}, {0, 800}, false},
        DragCase{"pastTheEndWithoutBouncing", false, false, {0, 900}, {0, 800}, {0, 800}, false},
        DragCase{"pullFarEnoughRefreshes", true, true, {0, -80}, {0, -80}, {0, 0}, true},
        DragCase{"pullTooShortDoesNot", true, true, {0, -50}, {0, -50}, {0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollViewTest, checksThatNothingMovesWhileScrollingIsOffAndTheObscuredInsetExtendsTheRange) {
  auto scroll = std::make_shared<UIScrollView>(Rect::make(0, 0, 100, 200));
  scroll->setContentSize(Size{100, 1000});
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(scroll->drag({Point{0, 100}}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

  scroll->setObscuredInset(UIEdgeInsets{0, 0, 300, 0});
  // The bottom inset adds to the range even with scrolling off: 1000 + 300 - 200 = 1100.
  EXPECT_EQ(scroll->maximumContentOffset(), (Point{0, 1100}));
}

TEST(KeyboardTest, checksTheNotificationsTheirOrderAndUserInfoOnTheClock) {
  ManualDispatch dispatch;
  UIRunLoop::Installation runLoop(dispatch.mainQueue());
  NotificationCenter center;
  std::vector<std::string> names;
  std::vector<Value> infos;
  std::vector<NotificationCenter::Observation> observations;
  // All six observers append to the same two lists, so names[i] and infos[i] describe one
  // notification and the order across different names is kept.
  for (auto name : {kUIKeyboardWillShowNotification, kUIKeyboardDidShowNotification, kUIKeyboardWillHideNotification,
                    kUIKeyboardDidHideNotification, kUIKeyboardWillChangeFrameNotification,
                    kUIKeyboardDidChangeFrameNotification}) {
    observations.push_back(center.addObserver(std::string(name), [&](const Notification& note) {
      names.push_back(note.name);
      infos.push_back(note.userInfo);
    }));
  }
  // The keyboard is a shared object that outlives this test, so the test relies on it starting
  // hidden and leaves it hidden at the end.
  UIKeyboard& keyboard = UIKeyboard::shared();
  keyboard.show(center, Rect::make(0, 0, 393, 852), 336);
  // Both Will notifications are posted inside show, before the clock has moved; the Did pair needs
  // the clock to pass the 0.25 s animation, hence the 260 ms below.
  EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillChangeFrameNotification", "UIKeyboardWillShowNotification"}));
  dispatch.advance(std::chrono::milliseconds(260));
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names[2], "UIKeyboardDidChangeFrameNotification");
  EXPECT_EQ(names[3], "UIKeyboardDidShowNotification");
  // Index 1 is the WillShow notification. The keyboard starts just below the 852 high screen and
  // rises by its own height, so it ends at 852 - 336 = 516.
  EXPECT_EQ(infos[1][kUIKeyboardFrameBeginUserInfoKey],
            (Value{{"x", 0.0}, {"y", 852.0}, {"width", 393.0}, {"height", 336.0}}));
  EXPECT_EQ(infos[1][kUIKeyboardFrameEndUserInfoKey],
            (Value{{"x", 0.0}, {"y", 516.0}, {"width", 393.0}, {"height", 336.0}}));
  EXPECT_EQ(infos[1][kUIKeyboardAnimationDurationUserInfoKey], 0.25);
  EXPECT_TRUE(keyboard.isShown());

  // Only names is emptied; infos keeps growing, so from here the two lists no longer share
  // indexes.
  names.clear();
  keyboard.hide(center);
  dispatch.advance(std::chrono::milliseconds(260));
  EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillChangeFrameNotification", "UIKeyboardWillHideNotification",
                                             "UIKeyboardDidChangeFrameNotification", "UIKeyboardDidHideNotification"}));
  EXPECT_FALSE(keyboard.isShown());
  names.clear();
  keyboard.hide(center);
  EXPECT_TRUE(names.empty()) << "hiding a hidden keyboard posts nothing";
}

// Two presses go through touch delivery, one held for less and one for more than the 0.4 s
// minimum. The manual clock makes the hold times exact.
TEST(LongPressTest, checksThatAPressEndsTheGestureOnlyWhenHeldLongEnough) {
  ManualDispatch dispatch;
  UIRunLoop::Installation runLoop(dispatch.mainQueue());
  auto window = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  window->setRootViewController(std::make_shared<UIViewController>());
  window->makeKeyAndVisible();
  auto view = std::make_shared<UIView>(Rect::make(0, 0, 393, 852));
  window->rootViewController()->view().addSubview(view);
  std::vector<UIGestureRecognizer::State> states;
  auto press = std::make_shared<UILongPressGestureRecognizer>(
      [&](UILongPressGestureRecognizer& recognizer) { states.push_back(recognizer.state()); });
  press->minimumPressDuration = 0.4;
  view->addGestureRecognizer(press);
  UITouchDelivery touches(*window, dispatch.clock());

  ASSERT_TRUE(touches.began(1, Point{10, 10}));
  dispatch.advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(touches.ended(1, Point{10, 10}));
  EXPECT_TRUE(states.empty()) << "a short tap is no long press";

  ASSERT_TRUE(touches.began(2, Point{10, 10}));
  dispatch.advance(std::chrono::milliseconds(450));
  ASSERT_TRUE(touches.ended(2, Point{12, 12}));
  // Held for 450 ms, the press reports Began and then Ended. The shift of two points before
  // lifting doesn't spoil it, and the location is that of the last touch.
  EXPECT_EQ(states, (std::vector<UIGestureRecognizer::State>{UIGestureRecognizer::State::Began,
                                                            UIGestureRecognizer::State::Ended}));
  EXPECT_EQ(press->locationInWindow(), (Point{12, 12}));
}

// The steps share one scroll view and run in order, each starting from the state the one before
// left. The last takes the offset from 80 to 0 and the height from 300 to 250, two changes, so the
// observer is called twice.
TEST(ScrollViewBoundsTest, ChecksThatBoundsObserversHearOffsetAndSizeButNotAMove) {
  ManualDispatch dispatch;
  UIRunLoop::Installation runLoop(dispatch.mainQueue());
  auto scroll = std::make_shared<UIScrollView>(Rect::make(0, 0, 100, 200));
  scroll->setContentSize({100, 1000});
  int heard = 0;
  std::uint64_t id = scroll->addBoundsObserver([&] { ++heard; });
  struct Step {
    const char* name;
    std::function<void()> act;
    int heard;
  };
  // Setting the offset already in place is silent, and the animated change is heard without
  // advancing the clock.
  for (const auto& step : std::vector<Step>{
           {"offset", [&] { scroll->setContentOffset({0, 50}); }, 1},
           {"same offset", [&] { scroll->setContentOffset({0, 50}); }, 0},
           {"animated offset", [&] { scroll->setContentOffset({0, 80}, true); }, 1},
           {"moved, same size", [&] { scroll->setFrame(Rect::make(10, 10, 100, 200)); }, 0},
           {"resized", [&] { scroll->setFrame(Rect::make(10, 10, 100, 300)); }, 1},
           {"scroll bounds: size and offset", [&] { scroll->setScrollBounds(Rect::make(0, 0, 100, 250)); }, 2},
       }) {
    SCOPED_TRACE(step.name);
    heard = 0;
    step.act();
    EXPECT_EQ(heard, step.heard);
  }
  scroll->removeBoundsObserver(id);
  // The count is still 2 from the last step, as it is reset only at the start of a step; a call
  // for this change from 0 to 10 would make it 3.
  scroll->setContentOffset({0, 10});
  EXPECT_EQ(heard, 2) << "removed: nothing more";
}

}  // namespace
}  // namespace zol
