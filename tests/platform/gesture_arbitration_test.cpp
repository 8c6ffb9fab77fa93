// The competition between recognizers hearing the same touch, and the scroll view's
// pan that drags content by touches.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/manual_clock.h"
#include "platform/testing/manual_dispatch.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

using State = UIGestureRecognizer::State;

// Asks to begin at its touch's first movement and counts its actions.
class PanLike : public UIGestureRecognizer {
 public:
  // Sets the state back to Possible for a new touch, since the later handlers act in that state
  // alone.
  void touchesBegan(const std::vector<UITouch>& /*touches*/) override { setState(State::Possible); }
  void touchesMoved(const std::vector<UITouch>& /*touches*/) override {
    // Counts here when the request is granted at once. A request that has to wait returns another
    // state, and its begin is counted in stateWasDecided instead.
    if (state() == State::Possible && requestBegin() == State::Began) ++actions;
  }
  void touchesEnded(const std::vector<UITouch>& /*touches*/) override {
    // A finger lifted before the begin is a failure; a recognizer that has begun keeps its state.
    if (state() == State::Possible) setState(State::Failed);
  }
  // Told of the outcome of a request left open earlier. It may also be a failure, so the state is
  // checked before counting.
  void stateWasDecided() override {
    if (state() == State::Began) ++actions;
  }
  bool shouldBegin() override { return allowed; }

  bool allowed = true;
  int actions = 0;
};

// Answers the competition questions from fixed settings.
struct Rules : UIGestureRecognizerDelegate {
  // With these defaults nobody recognizes together and nobody waits.
  bool simultaneous = false;
  UIGestureRecognizer* waitsFor = nullptr;
  bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override {
    return simultaneous;
  }
  bool gestureRecognizerShouldRequireFailureOf(UIGestureRecognizer&, UIGestureRecognizer& other) override {
    // Compares identity. A null waitsFor matches no recognizer, because the address of a reference
    // is not null.
    return &other == waitsFor;
  }
};

// Hears touches and decides nothing until told to fail.
class Undecided : public UIGestureRecognizer {
 public:
  // Lets a test choose the moment of failure, for example between two delivered events.
  void fail() { setState(State::Failed); }
};

class NeverPrevented : public Undecided {
 public:
  // Refuses to be failed by the begin of any other recognizer.
  bool canBePreventedBy(const UIGestureRecognizer&) const override { return false; }
};

// window 300x300 > outer (0,0,300,300) > inner (0,0,300,300): touches at (150,150)
// reach inner's recognizer first.
class GestureArbitrationTest : public ::testing::Test {
 protected:
  GestureArbitrationTest() {
    window_->makeKeyAndVisible();
    window_->addSubview(outer_);
    outer_->addSubview(inner_);
  }
  template <typename Recognizer = PanLike>
  std::shared_ptr<Recognizer> attach(UIView& view) {
    auto recognizer = std::make_shared<Recognizer>();
    view.addGestureRecognizer(recognizer);
    return recognizer;
  }
  // Moves 10 points to the right by default. An ASSERT in a helper leaves the helper and not the
  // calling test, which goes on to its own checks.
  void moveOnce(Point to = {160, 150}) {
    ASSERT_TRUE(delivery_.began(1, {150, 150}).has_value());
    ASSERT_TRUE(delivery_.moved(1, to).has_value());
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 300, 300));
  std::shared_ptr<UIView> outer_ = std::make_shared<UIView>(Rect::make(0, 0, 300, 300));
  std::shared_ptr<UIView> inner_ = std::make_shared<UIView>(Rect::make(0, 0, 300, 300));
  // Declared after window_ and clock_, because its initializer uses both and members are built in
  // declaration order.
  UITouchDelivery delivery_{*window_, clock_};
};

TEST_F(GestureArbitrationTest, ChecksWhoBeginsWhenTwoRecognizersMoveWithTheSameTouch) {
  struct Case {
    const char* name;
    bool simultaneous;
    bool innerAllowed;  // what the inner recognizer's shouldBegin answers
    State inner;
    State outer;
  };
  for (const auto& c : std::vector<Case>{
           {"the nearest begins and keeps the other out", false, true, State::Began, State::Failed},
           {"both begin when they may recognize together", true, true, State::Began, State::Began},
           {"a refused begin leaves the way open", false, false, State::Failed, State::Began},
       }) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's delivery_ on purpose of the loop: touch 1 is never lifted in a row, so
    // each row needs a delivery in which that touch is new.
    UITouchDelivery delivery(*window_, clock_);
    Rules rules;
    rules.simultaneous = c.simultaneous;
    auto inner = attach(*inner_);
    auto outer = attach(*outer_);
    inner->allowed = c.innerAllowed;
    // The outer recognizer alone has a delegate, so the second row shows that a yes from one side
    // is enough for both to begin.
    outer->setDelegate(&rules);
    ASSERT_TRUE(delivery.began(1, {150, 150}).has_value());
    ASSERT_TRUE(delivery.moved(1, {160, 150}).has_value());
    EXPECT_EQ(inner->state(), c.inner);
    EXPECT_EQ(outer->state(), c.outer);
    // Each comparison adds 0 or 1: the rows expect 1 + 0, 1 + 1 and 0 + 1 actions, so a begin must
    // be counted exactly once.
    EXPECT_EQ(inner->actions + outer->actions, (c.inner == State::Began) + (c.outer == State::Began));
    // The views outlive the row; recognizers left on them would compete in the next one.
    inner_->removeGestureRecognizer(*inner);
    outer_->removeGestureRecognizer(*outer);
  }
}

TEST_F(GestureArbitrationTest, ChecksThatARecognizerWaitsForTheOneItRequiresToFail) {
  Rules rules;
  auto inner = attach(*inner_);
  auto outer = attach(*outer_);
  outer->allowed = false;  // it moves too, and fails when it asks
  // The delegate sits on the inner recognizer and names the outer one, so it is the inner one that
  // waits.
  rules.waitsFor = outer.get();
  inner->setDelegate(&rules);
  rules.simultaneous = true;  // the wait alone holds the inner one back

  ASSERT_TRUE(delivery_.began(1, {150, 150}).has_value());
  // Within the event: the inner one asks first and waits; the outer one then fails,
  // and the inner one begins once the event has gone round.
  ASSERT_TRUE(delivery_.moved(1, {160, 150}).has_value());
  EXPECT_EQ(outer->state(), State::Failed);
  EXPECT_EQ(inner->state(), State::Began);
  EXPECT_EQ(inner->actions, 1);
}

TEST_F(GestureArbitrationTest, ChecksThatAWaitingRecognizerFailsWhenTheOtherRecognizes) {
  Rules rules;
  auto inner = attach(*inner_);
  auto outer = attach(*outer_);
  rules.waitsFor = outer.get();
  inner->setDelegate(&rules);
  moveOnce();
  EXPECT_EQ(outer->state(), State::Began);
  // Its own shouldBegin would have said yes; it fails because the one it waited for began.
  EXPECT_EQ(inner->state(), State::Failed);
  EXPECT_EQ(inner->actions, 0);
}

TEST_F(GestureArbitrationTest, ChecksThatAWaitOutlastsEventsUntilTheOtherFails) {
  Rules rules;
  auto inner = attach(*inner_);
  // This recognizer does not react to movement, so both moves below pass without an outcome and
  // the wait has to last from one event to the next.
  auto outer = attach<Undecided>(*outer_);
  rules.waitsFor = outer.get();
  inner->setDelegate(&rules);
  ASSERT_TRUE(delivery_.began(1, {150, 150}).has_value());
  ASSERT_TRUE(delivery_.moved(1, {160, 150}).has_value());
  ASSERT_TRUE(delivery_.moved(1, {170, 150}).has_value());
  EXPECT_EQ(inner->state(), State::Possible) << "waiting";
  EXPECT_EQ(inner->actions, 0);
  outer->fail();
  // The state is read after one more movement, so the test leaves open whether the wait ends
  // within fail() or with this event.
  ASSERT_TRUE(delivery_.moved(1, {180, 150}).has_value());
  EXPECT_EQ(inner->state(), State::Began);
  // Three movements reached it, yet there is one begin and so one action.
  EXPECT_EQ(inner->actions, 1);
}

TEST_F(GestureArbitrationTest, ChecksThatARecognizerThatCannotBePreventedKeepsHearing) {
  auto inner = attach(*inner_);
  auto listener = attach<NeverPrevented>(*outer_);
  ASSERT_TRUE(delivery_.began(1, {150, 150}).has_value());
  ASSERT_TRUE(delivery_.moved(1, {160, 150}).has_value());
  EXPECT_EQ(inner->state(), State::Began);
  // No delegate allows recognizing together here. In the same place an ordinary recognizer ends
  // Failed, as the first row of the two-recognizer test shows.
  EXPECT_NE(listener->state(), State::Failed) << "the inner one's begin does not fail it";
}

// A scroll view 100x200 at the window's origin, its content 300x1000.
class ScrollPanTest : public ::testing::Test {
 protected:
  ScrollPanTest() {
    window_->makeKeyAndVisible();
    window_->addSubview(scroll_);
    // Larger than the 100x200 view in both axes, which leaves 200 points of horizontal and 800 of
    // vertical travel.
    scroll_->setContentSize(Size{300, 1000});
    scroll_->setDelegate(&delegate_);
  }
  struct Recorder : UIScrollViewDelegate {
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBegin"); }
    void scrollViewDidEndDragging(UIScrollView&, bool) override { calls.push_back("didEnd"); }
  };
  // Drags one finger from `from` through `path`, then lifts it at the last point.
  void drag(Point from, const std::vector<Point>& path) {
    ASSERT_TRUE(delivery_.began(1, from).has_value());
    for (Point point : path) ASSERT_TRUE(delivery_.moved(1, point).has_value());
    // The path must hold at least one point, since back() on an empty vector is undefined. Lifting
    // at that same point adds no movement.
    ASSERT_TRUE(delivery_.ended(1, path.back()).has_value());
  }

  ManualDispatch dispatch_;
  // Declared before the window and the scroll view, so the run loop is installed before they are
  // built and removed after the fixture has released them.
  UIRunLoop::Installation runLoop_{dispatch_.mainQueue()};
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 300, 300));
  std::shared_ptr<UIScrollView> scroll_ = std::make_shared<UIScrollView>(Rect::make(0, 0, 100, 200));
  Recorder delegate_;
  // Takes its time from the same manual clock as the dispatch; no test here moves that clock
  // forward.
  UITouchDelivery delivery_{*window_, dispatch_.clock()};
};

TEST_F(ScrollPanTest, ChecksThatAFingerDragsTheContentAndWhereItRests) {
  struct Case {
    const char* name;
    bool directionalLock;
    bool bounces;
    std::vector<Point> path;  // from (50, 150)
    Point rest;
  };
  for (const auto& c : std::vector<Case>{
           {"up and left in both axes", false, true, {{45, 140}, {20, 50}}, {30, 100}},
           {"locked to the first movement's axis", true, true, {{50, 140}, {20, 50}}, {0, 100}},
           {"past the top springs back", false, true, {{50, 160}, {50, 190}}, {0, 0}},
           {"past the top without bouncing stops there", false, false, {{50, 160}, {50, 190}}, {0, 0}},
       }) {
    SCOPED_TRACE(c.name);
    // The scroll view is shared by the rows, so offset, lock and bounce are set anew for each one.
    scroll_->setContentOffset({0, 0});
    scroll_->setDirectionalLockEnabled(c.directionalLock);
    scroll_->setBounces(c.bounces);
    delegate_.calls.clear();
    drag({50, 150}, c.path);
    // The offset grows as the finger moves up or left. From (50,150) to (20,50) it becomes (50-20,
    // 150-50) = (30,100). With the lock, the first step (0,-10) is vertical, so x stays 0.
    // Dragging down to y = 190 would give -40, but the content comes to rest at 0 with or without
    // bouncing.
    EXPECT_EQ(scroll_->contentOffset(), c.rest);
    // Two movements make a single drag: one begin and one end, in that order.
    EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"willBegin", "didEnd"}));
    EXPECT_EQ(scroll_->panGestureRecognizer().state(), State::Ended);
    EXPECT_FALSE(scroll_->isDragging());
  }
}

TEST_F(ScrollPanTest, ChecksThatThePanFailsWhereTheContentCannotMove) {
  struct Case {
    const char* name;
    Size content;
    bool scrollEnabled;
    Point to;  // from (50, 150)
  };
  for (const auto& c : std::vector<Case>{
           {"sideways on content as wide as the view", {100, 1000}, true, {80, 145}},
           {"down on content as tall as the view", {300, 200}, true, {50, 100}},
           {"scrolling switched off", {300, 1000}, false, {50, 100}},
       }) {
    SCOPED_TRACE(c.name);
    scroll_->setContentSize(c.content);
    scroll_->setScrollEnabled(c.scrollEnabled);
    delegate_.calls.clear();
    drag({50, 150}, {c.to});
    // In the first row the finger goes 30 sideways and 5 up. Content 100 wide has no room
    // sideways, and the small vertical part does not start the pan although there is room below.
    // In the second row the content is exactly as tall as the view, so a vertical drag has no
    // travel.
    EXPECT_EQ(scroll_->panGestureRecognizer().state(), State::Failed);
    EXPECT_EQ(scroll_->contentOffset(), (Point{0, 0}));
    // A pan that never began reports no end either.
    EXPECT_TRUE(delegate_.calls.empty());
  }
}

TEST_F(ScrollPanTest, ChecksThatACancelledTouchEndsTheDrag) {
  ASSERT_TRUE(delivery_.began(1, {50, 150}).has_value());
  ASSERT_TRUE(delivery_.moved(1, {50, 100}).has_value());
  EXPECT_TRUE(scroll_->isDragging());
  // The content follows during the drag, by the full 50 points of the first movement.
  EXPECT_EQ(scroll_->contentOffset(), (Point{0, 50}));
  ASSERT_TRUE(delivery_.cancelled(1).has_value());
  EXPECT_FALSE(scroll_->isDragging());
  // A cancelled touch has its own final state, but the delegate still gets the end that matches
  // its begin.
  EXPECT_EQ(scroll_->panGestureRecognizer().state(), State::Cancelled);
  EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"willBegin", "didEnd"}));
}

}  // namespace
}  // namespace zol
