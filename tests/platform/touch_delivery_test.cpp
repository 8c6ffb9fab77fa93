// Touch delivery in the UIKit model: hit testing, recognizer routing and cancellation.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/manual_clock.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

using Log = std::vector<std::string>;

// Logs each phase as name:phase into a list shared by the recognizers of a test, which gives the
// order across them, and keeps its own copies of the touches so that their contents can be
// checked.
class RecordingRecognizer : public UIGestureRecognizer {
 public:
  RecordingRecognizer(std::string name, Log& log, bool claims = false) : name_(std::move(name)), log_(log), claims_(claims) {}
  // A claiming recognizer ends the upward walk at its view: recognizers on ancestors hear nothing,
  // while others on the same view still do.
  bool claimsTouches() const override { return claims_; }
  void touchesBegan(const std::vector<UITouch>& touches) override { record("began", touches); }
  void touchesMoved(const std::vector<UITouch>& touches) override { record("moved", touches); }
  void touchesEnded(const std::vector<UITouch>& touches) override { record("ended", touches); }
  void touchesCancelled(const std::vector<UITouch>& touches) override { record("cancelled", touches); }

  std::vector<UITouch> received;

 private:
  void record(const char* phase, const std::vector<UITouch>& touches) {
    log_.push_back(name_ + ":" + phase);
    received.insert(received.end(), touches.begin(), touches.end());
  }
  std::string name_;
  Log& log_;
  bool claims_;
};

// window 300x300
//   root (0,0,300,300) tag 1
//     panel (50,50,200,200) tag 2
//       inner (10,10,50,50) tag 3
//     hiddenView (0,250,100,50) tag 4, hidden
//     inert (100,250,100,50) tag 5, not interactive, holding child (0,0,50,50) tag 6
//     front (200,200,100,100) tag 7, in front of panel
class TouchDeliveryTest : public ::testing::Test {
 protected:
  // Frames are in the parent's coordinates, so inner starts at (60,60) in the window and spans 60
  // to 110. Siblings are added back to front: panel ends at 250 and the view with tag 7 starts at
  // 200, so they overlap and the later one lies on top.
  TouchDeliveryTest() {
    window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 300, 300));
    window_->makeKeyAndVisible();
    root_ = add(*window_, Rect::make(0, 0, 300, 300), 1);
    panel_ = add(*root_, Rect::make(50, 50, 200, 200), 2);
    inner_ = add(*panel_, Rect::make(10, 10, 50, 50), 3);
    add(*root_, Rect::make(0, 250, 100, 50), 4)->setHidden(true);
    auto inert = add(*root_, Rect::make(100, 250, 100, 50), 5);
    inert->setUserInteractionEnabled(false);
    add(*inert, Rect::make(0, 0, 50, 50), 6);
    add(*root_, Rect::make(200, 200, 100, 100), 7);
  }

  static std::shared_ptr<UIView> add(UIView& parent, Rect frame, int tag) {
    auto view = std::make_shared<UIView>(frame);
    view->setTag(tag);
    parent.addSubview(view);
    return view;
  }
  std::shared_ptr<RecordingRecognizer> attach(UIView& view, std::string name, bool claims = false) {
    auto recognizer = std::make_shared<RecordingRecognizer>(std::move(name), log_, claims);
    view.addGestureRecognizer(recognizer);
    return recognizer;
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIView> root_, panel_, inner_;
  Log log_;
};

struct HitCase {
  const char* name;
  Point location;
  std::optional<int> tag;  // none: nothing is hit
  Point local;             // the point in the hit view's coordinates
};

class TouchHitTest : public TouchDeliveryTest, public ::testing::WithParamInterface<HitCase> {};

// The recognizer sits on the window, at the end of the chain, so it hears a touch whichever view
// was hit. A result holding null means the touch was accepted but hit nothing, unlike the empty
// result of a refused touch.
TEST_P(TouchHitTest, ChecksThatATouchHitsTheDeepestVisibleInteractiveView) {
  auto recognizer = attach(*window_, "window");
  UITouchDelivery delivery(*window_, clock_);
  auto hit = delivery.began(1, GetParam().location);
  ASSERT_TRUE(hit.has_value());
  if (!GetParam().tag) {
    EXPECT_EQ(*hit, nullptr);
    EXPECT_TRUE(log_.empty()) << "a touch that hits nothing reaches nobody";
    return;
  }
  ASSERT_NE(*hit, nullptr);
  EXPECT_EQ((*hit)->tag(), *GetParam().tag);
  EXPECT_EQ(convertPointFromWindow(**hit, GetParam().location), GetParam().local);
  ASSERT_EQ(recognizer->received.size(), 1u);
  EXPECT_EQ(recognizer->received[0].view, *hit);
  EXPECT_EQ(recognizer->received[0].phase, UITouchPhase::Began);
}

// NestedFrames gives 65 - 50 - 10 = 5 on both axes. The point (220,220) lies in both panel and the
// later sibling, which wins with 220 - 200 = 20. Frames exclude their far edge: panel covers x
// from 50 up to but not including 250, so (250,100) falls to the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchHitTest,
    ::testing::Values(HitCase{"NestedFrames", {65, 65}, 3, {5, 5}},
                      HitCase{"ParentAroundAChild", {55, 55}, 2, {5, 5}},
                      HitCase{"HiddenViewIsSkipped", {20, 260}, 1, {20, 260}},
                      HitCase{"NonInteractiveViewAndItsChildrenAreSkipped", {120, 260}, 1, {120, 260}},
                      HitCase{"FrontMostSiblingWins", {220, 220}, 7, {20, 20}},
                      HitCase{"RightEdgeBelongsToTheNextView", {250, 100}, 1, {250, 100}},
                      HitCase{"OutsideTheWindow", {-5, 10}, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The point (65,65) would hit inner in a visible window; hiding the window alone makes the touch
// hit nothing.
TEST_F(TouchDeliveryTest, ChecksThatAHiddenWindowReceivesNoTouches) {
  window_->setHidden(true);
  attach(*root_, "root");
  UITouchDelivery delivery(*window_, clock_);
  auto hit = delivery.began(1, {65, 65});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(*hit, nullptr);
  EXPECT_TRUE(log_.empty());
}

// The chain starts at inner, the view hit, and goes upwards; within panel the recognizers hear in
// the order they were attached. The claim keeps root out of all three phases, yet panelSibling
// still hears them.
TEST_F(TouchDeliveryTest, ChecksThatEveryPhaseReachesTheChainNearestFirstUpToAClaimingRecognizer) {
  attach(*inner_, "inner");
  attach(*panel_, "panel", /*claims=*/true);
  attach(*panel_, "panelSibling");
  attach(*root_, "root");
  UITouchDelivery delivery(*window_, clock_);
  ASSERT_TRUE(delivery.began(1, {65, 65}).has_value());
  ASSERT_TRUE(delivery.moved(1, {70, 70}).has_value());
  auto last = delivery.ended(1, {75, 75});
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(*last, UITouchPhase::Ended);
  EXPECT_EQ(log_, (Log{"inner:began", "panel:began", "panelSibling:began", "inner:moved", "panel:moved",
                       "panelSibling:moved", "inner:ended", "panel:ended", "panelSibling:ended"}));
  EXPECT_FALSE(delivery.isDown(1));
}

TEST_F(TouchDeliveryTest, ChecksThatTouchesCarryTheirLocationAndTheClocksTime) {
  auto recognizer = attach(*root_, "root");
  UITouchDelivery delivery(*window_, clock_);
  ASSERT_TRUE(delivery.began(4, {65, 65}).has_value());
  clock_->advance(std::chrono::milliseconds(250));
  ASSERT_TRUE(delivery.moved(4, {80, 90}).has_value());
  ASSERT_TRUE(delivery.ended(4, {81, 91}, 7.5).has_value());
  ASSERT_EQ(recognizer->received.size(), 3u);
  // A new manual clock stands at the same start as the fixture's, which hadn't been advanced when
  // the touch began, so it gives the first timestamp.
  double start = touchTimestamp(ManualClock());
  EXPECT_DOUBLE_EQ(recognizer->received[0].timestamp, start);
  EXPECT_DOUBLE_EQ(recognizer->received[1].timestamp, start + 0.25);
  EXPECT_EQ(recognizer->received[1].locationInWindow, (Point{80, 90}));
  EXPECT_EQ(recognizer->received[1].identifier, 4);
  EXPECT_EQ(recognizer->received[2].view, inner_.get());
  // The time passed to ended replaces the clock's, which would give start + 0.25 again.
  EXPECT_DOUBLE_EQ(recognizer->received[2].timestamp, 7.5);
}

// The recognizer on inner is disabled before the touch, so it never joins. Panel's is disabled and
// root's removed while the touch is down, and each gets a single cancellation; the ended call adds
// nothing to the log.
TEST_F(TouchDeliveryTest, ChecksThatDisabledRecognizersHearNothingAndOnesDisabledMidTouchAreCancelledOnce) {
  attach(*inner_, "inner")->setEnabled(false);
  auto panel = attach(*panel_, "panel");
  auto root = attach(*root_, "root");
  UITouchDelivery delivery(*window_, clock_);
  ASSERT_TRUE(delivery.began(1, {65, 65}).has_value());
  panel->setEnabled(false);
  root_->removeGestureRecognizer(*root);
  ASSERT_TRUE(delivery.moved(1, {66, 66}).has_value());
  ASSERT_TRUE(delivery.ended(1, {66, 66}).has_value());
  EXPECT_EQ(log_, (Log{"panel:began", "root:began", "panel:cancelled", "root:cancelled"}));
}

TEST_F(TouchDeliveryTest, ChecksThatATouchWhoseViewLeftTheWindowIsCancelled) {
  attach(*root_, "root");
  UITouchDelivery delivery(*window_, clock_);
  ASSERT_TRUE(delivery.began(1, {65, 65}).has_value());
  inner_->removeFromSuperview();
  // The move is answered with Cancelled in place of Moved, and that ends the touch. Root's
  // recognizer still hears it, although inner is no longer below root.
  auto phase = delivery.moved(1, {70, 70});
  ASSERT_TRUE(phase.has_value());
  EXPECT_EQ(*phase, UITouchPhase::Cancelled);
  EXPECT_FALSE(delivery.isDown(1));
  EXPECT_FALSE(delivery.ended(1, {70, 70}).has_value()) << "the cancelled touch is over";
  EXPECT_EQ(log_, (Log{"root:began", "root:cancelled"}));
}

TEST_F(TouchDeliveryTest, ChecksThatATouchWhoseViewWasDestroyedIsCancelledWithoutItsView) {
  auto recognizer = attach(*root_, "root");
  UITouchDelivery delivery(*window_, clock_);
  ASSERT_TRUE(delivery.began(1, {65, 65}).has_value());
  inner_->removeFromSuperview();
  // Drops the fixture's own reference after the hierarchy's, so the view is destroyed and not just
  // detached. Root's recognizer must still hear the cancellation, with a null view in it.
  inner_.reset();
  ASSERT_TRUE(delivery.ended(1, {70, 70}).has_value());
  ASSERT_EQ(recognizer->received.size(), 2u);
  EXPECT_EQ(recognizer->received[1].phase, UITouchPhase::Cancelled);
  EXPECT_EQ(recognizer->received[1].view, nullptr);
}

TEST_F(TouchDeliveryTest, ChecksThatTouchesStillDownAreCancelledWhenTheDeliveryGoes) {
  attach(*root_, "root");
  {
    // Closing the scope destroys the delivery, which cancels both touches. They land on different
    // views, but both chains lead to root, hence two entries of each kind.
    UITouchDelivery delivery(*window_, clock_);
    ASSERT_TRUE(delivery.began(1, {65, 65}).has_value());
    ASSERT_TRUE(delivery.began(2, {220, 220}).has_value());
    EXPECT_EQ(delivery.touchCount(), 2u);
  }
  EXPECT_EQ(log_, (Log{"root:began", "root:began", "root:cancelled", "root:cancelled"}));
}

// A touch can begin only with an identifier that is free, and be moved or cancelled only with one
// that is down. Failures come back as a result without a value, whose error carries the message.
TEST_F(TouchDeliveryTest, ChecksThatIdentifiersAreCheckedPerPhase) {
  UITouchDelivery delivery(*window_, clock_);
  ASSERT_TRUE(delivery.began(1, {65, 65}).has_value());
  auto twice = delivery.began(1, {65, 65});
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().message, "touch 1 is already down");
  auto unknown = delivery.moved(2, {1, 1});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message, "touch 2 is not down");
  EXPECT_FALSE(delivery.cancelled(3).has_value());
}

}  // namespace
}  // namespace zol
