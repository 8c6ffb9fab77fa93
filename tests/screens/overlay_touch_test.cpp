// Touches on the full-window overlay, the script runtime's touch handler and the
// "touch" device-control command.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_control.h"
#include "platform/script/touch_handler.h"
#include "platform/testing/control_harness.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_touch_delivery.h"
#include "screens/window_overlay_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Sends touches to a window covered by an overlay and checks who receives which event, in what
// order and in which coordinates. Tests hang plain components in the overlay's layer, then feed
// numbered touches through UITouchDelivery or a "touch" command. The recorded events are read back
// as "tag:handler" text or as payloads. A component answers only the phases its props name, so
// props decide whether an event stays with the touched view or goes to one of its parents. Touches
// that miss the children must fall through, and touches under way must be canceled when the
// overlay loses its superview.
const Value kAllTouchHandlers = {
    {"onTouchStart", true}, {"onTouchMove", true}, {"onTouchEnd", true}, {"onTouchCancel", true}};

// An overlay (tag 5) filling the window, mounted in the root view.
class OverlayTouchTest : public ScreensTest {
 protected:
  OverlayTouchTest() {
    auto overlay = std::make_unique<WindowOverlayView>(*context_, 5);
    // The raw pointer is taken before ownership moves to components_ below. Moving the unique_ptr
    // leaves the object where it is, so overlay_ and the context's entry stay valid.
    overlay_ = overlay.get();
    context_->components[5] = overlay_;
    overlay_->updateLayout(window_->bounds());
    root_->view().addSubview(overlay_->viewPointer());
    components_.push_back(std::move(overlay));
  }

  // A plain component with `props`, mounted in `parent` (the overlay by default).
  PlainComponentView& child(int tag, Rect frame, Value props = kAllTouchHandlers, ComponentView* parent = nullptr) {
    auto component = std::make_unique<PlainComponentView>(*context_, tag, "View");
    auto* raw = component.get();
    context_->components[tag] = raw;
    raw->updateProps(props);
    raw->updateLayout(frame);
    if (parent) {
      // The index is the current subview count, so each new child goes last and lies in front of
      // its earlier siblings.
      parent->mountChild(*raw, parent->view().subviews().size());
    } else {
      // The overlay shows its children in its separate layer, not in its own view, so the index is
      // counted there.
      overlay_->mountChild(*raw, overlay_->overlayLayer().subviews().size());
    }
    components_.push_back(std::move(component));
    return *raw;
  }

  // Events as "tag:handler".
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events()) out.push_back(std::to_string(event.tag) + ":" + event.handler);
    return out;
  }

  UIView* touchDown(int identifier, Point location) {
    // The optional tells whether the touch was delivered and the pointer inside it which view was
    // hit. Both failures come back as null, so callers that dereference the result rely on a hit.
    auto hit = delivery_.began(identifier, location);
    EXPECT_TRUE(hit.has_value());
    return hit.value_or(nullptr);
  }

  WindowOverlayView* overlay_ = nullptr;
  // Runs on the dispatch clock, the same one the timestamp check reads.
  UITouchDelivery delivery_{*window_, dispatch().clock()};
};

using Names = std::vector<std::string>;

TEST_F(OverlayTouchTest, ChecksThatATouchOnAChildReachesTheDeepestHandlerInTheTargetsCoordinates) {
  // The card handles start and end but not move, and its child handles move only. One touch on the
  // child therefore produces events for both, each from the nearest component that names the
  // phase.
  auto& card = child(6, Rect::make(10, 20, 100, 50), {{"onTouchStart", true}, {"onTouchEnd", true}});
  child(7, Rect::make(5, 5, 20, 20), {{"onTouchMove", true}}, &card);
  EXPECT_EQ(touchDown(1, {20, 30})->tag(), 7);
  ASSERT_TRUE(delivery_.moved(1, {22, 33}).has_value());
  ASSERT_TRUE(delivery_.ended(1, {22, 33}).has_value());
  ASSERT_EQ(names(), (Names{"6:onTouchStart", "7:onTouchMove", "6:onTouchEnd"}));

  const Value& start = events()[0].payload;
  EXPECT_EQ(start["identifier"], 1);
  // The target stays the touched view 7 although 6 handles the event, and locations are relative
  // to 7. Its window origin is (10 + 5, 20 + 5) = (15, 25), so a touch at (20, 30) is at (5, 5).
  EXPECT_EQ(start["target"], 7);
  EXPECT_EQ(start["locationX"], 5);
  EXPECT_EQ(start["locationY"], 5);
  EXPECT_EQ(start["pageX"], 20);
  EXPECT_EQ(start["pageY"], 30);
  EXPECT_DOUBLE_EQ(start["timestamp"].get<double>(), touchTimestamp(*dispatch().clock()) * 1000);
  ASSERT_EQ(start["touches"].size(), 1u);
  EXPECT_EQ(start["touches"][0]["identifier"], 1);
  ASSERT_EQ(start["changedTouches"].size(), 1u);

  const Value& move = events()[1].payload;
  // The same origin applies to the move: (22 - 15, 33 - 25) = (7, 8).
  EXPECT_EQ(move["locationX"], 7);
  EXPECT_EQ(move["locationY"], 8);

  const Value& end = events()[2].payload;
  EXPECT_TRUE(end["touches"].empty()) << "an ended touch is no longer down";
  // The lifted finger is gone from "touches" but still listed in "changedTouches", which is where
  // its last position is found.
  ASSERT_EQ(end["changedTouches"].size(), 1u);
  EXPECT_EQ(end["changedTouches"][0]["pageY"], 33);
}

TEST_F(OverlayTouchTest, ChecksThatTouchesOutsideTheChildrenReachTheViewsBelowOnly) {
  // The overlay's own handler serves only its layer, so the views in the root need a second
  // handler for their events.
  auto rootHandler = TouchHandler::create(*context_);
  rootHandler->attachToView(root_->view());
  auto below = std::make_unique<PlainComponentView>(*context_, 9, "View");
  context_->components[9] = below.get();
  below->updateProps(kAllTouchHandlers);
  below->updateLayout(Rect::make(0, 300, 393, 200));
  // Index 0 puts the view behind everything in the root. It covers y from 300 to 500, clear of
  // child 6, which ends at y 70.
  root_->view().insertSubview(below->viewPointer(), 0);
  components_.insert(components_.begin(), std::move(below));
  child(6, Rect::make(10, 20, 100, 50));

  EXPECT_EQ(touchDown(1, {50, 400})->tag(), 9);
  EXPECT_EQ(touchDown(2, {20, 30})->tag(), 6);
  ASSERT_TRUE(delivery_.ended(1, {50, 400}).has_value());
  ASSERT_TRUE(delivery_.ended(2, {20, 30}).has_value());
  EXPECT_EQ(names(), (Names{"9:onTouchStart", "6:onTouchStart", "9:onTouchEnd", "6:onTouchEnd"}));
  // Touch 1 is still down when touch 2 starts, yet the payload lists one touch: the root's handler
  // tracks the first and the overlay's handler the second.
  EXPECT_EQ(events()[1].payload["touches"].size(), 1u) << "each surface reports the touches it tracks";
  // The handler is local to this test while the root view belongs to the fixture, so they are
  // parted before the test ends.
  rootHandler->detachFromView();
}

struct LayerHitCase {
  const char* name;
  Point location;
  // State given to child 8, the front one; children 6 and 11 are left as mounted.
  enum class Front { Shown, NotInteractive, Hidden } front;
  int tag;  // 0: the touch falls through the layer
};

class OverlayLayerHitTest : public OverlayTouchTest, public ::testing::WithParamInterface<LayerHitCase> {};

// Children 6 (10,10,100,100) and, in front of it, 8 (50,50,100,100) holding 11 (10,10,10,10).
TEST_P(OverlayLayerHitTest, ChecksThatTheLayerTriesChildrenFrontMostFirstInTheirOwnCoordinates) {
  child(6, Rect::make(10, 10, 100, 100));
  auto& front = child(8, Rect::make(50, 50, 100, 100));
  child(11, Rect::make(10, 10, 10, 10), kAllTouchHandlers, &front);
  // Switching off the front child also takes its child 11 out of the hit test, so the touch can
  // reach the sibling behind.
  if (GetParam().front == LayerHitCase::Front::NotInteractive) front.view().setUserInteractionEnabled(false);
  if (GetParam().front == LayerHitCase::Front::Hidden) front.view().setHidden(true);
  UIView* hit = touchDown(1, GetParam().location);
  ASSERT_NE(hit, nullptr);
  if (GetParam().tag == 0) {
    // A view is still hit, but it must lie outside the layer, and no component of the overlay may
    // hear of it.
    EXPECT_FALSE(hit->isDescendantOf(overlay_->overlayLayer()));
    EXPECT_TRUE(events().empty());
    return;
  }
  EXPECT_EQ(hit->tag(), GetParam().tag);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].tag, GetParam().tag);
}

// At (65, 65) the point is (15, 15) in child 8 and (5, 5) in child 11, so 11 wins. At (55, 55) it
// is only (5, 5) in child 8, short of 11, which starts at (10, 10). At (140, 140) child 8 would be
// hit, but it is non-interactive and child 6 ends at 110, so the touch falls through.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayLayerHitTest,
    ::testing::Values(LayerHitCase{"OverlapGoesToTheFrontChild", {55, 55}, LayerHitCase::Front::Shown, 8},
                      LayerHitCase{"GrandchildThroughBothFrames", {65, 65}, LayerHitCase::Front::Shown, 11},
                      LayerHitCase{"BackChildOutsideTheFront", {20, 20}, LayerHitCase::Front::Shown, 6},
                      LayerHitCase{"NonInteractiveFrontIsSkipped", {65, 65}, LayerHitCase::Front::NotInteractive, 6},
                      LayerHitCase{"HiddenFrontIsSkipped", {60, 60}, LayerHitCase::Front::Hidden, 6},
                      LayerHitCase{"NonInteractiveFrontPassesThrough", {140, 140}, LayerHitCase::Front::NotInteractive, 0},
                      LayerHitCase{"OutsideEveryChild", {300, 600}, LayerHitCase::Front::Shown, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTouchTest, ChecksThatLosingTheSuperviewDetachesTheHandlerAndNothingIsSentAfter) {
  child(6, Rect::make(10, 20, 100, 50));
  touchDown(1, {20, 30});
  // Drops the start event, so the cancel caused by the removal is the only one left to compare.
  clearEvents();
  overlay_->view().removeFromSuperview();
  EXPECT_EQ(names(), (Names{"6:onTouchCancel"})) << "the touch in progress is closed once";
  EXPECT_EQ(overlay_->overlayLayer().superview(), nullptr);
  EXPECT_TRUE(overlay_->overlayLayer().gestureRecognizers().empty());
  clearEvents();
  (void)delivery_.moved(1, {25, 35});
  (void)delivery_.ended(1, {25, 35});
  // A fresh touch where the child used to be must stay silent too, not just the later phases of
  // the old one.
  touchDown(2, {20, 30});
  EXPECT_TRUE(events().empty());

  root_->view().addSubview(overlay_->viewPointer());
  // Exactly one recognizer: coming back attaches the handler again without leaving a duplicate,
  // which would report each touch twice.
  EXPECT_EQ(overlay_->overlayLayer().gestureRecognizers().size(), 1u);
  touchDown(3, {20, 30});
  EXPECT_EQ(names(), (Names{"6:onTouchStart"}));
}

TEST_F(OverlayTouchTest, ChecksThatCancellingTrackedTouchesCancelsEachOnceAndIgnoresTheirLaterPhases) {
  child(6, Rect::make(10, 20, 100, 50));
  touchDown(1, {20, 30});
  touchDown(2, {30, 40});
  clearEvents();
  // Touches are closed one after the other in the order they began. The first cancel still lists
  // touch 2 as down, and the second lists none.
  overlay_->touchHandler().cancelTrackedTouches();
  ASSERT_EQ(names(), (Names{"6:onTouchCancel", "6:onTouchCancel"}));
  EXPECT_EQ(events()[0].payload["identifier"], 1);
  EXPECT_EQ(events()[0].payload["touches"].size(), 1u);
  EXPECT_EQ(events()[1].payload["identifier"], 2);
  EXPECT_TRUE(events()[1].payload["touches"].empty());
  EXPECT_EQ(overlay_->touchHandler().trackedTouchCount(), 0u);
  EXPECT_EQ(TouchHandler::forView(*overlay_->overlayLayer().subviews().front()), &overlay_->touchHandler())
      << "a native gesture on a child finds the surface's handler";
  // The lookup finds the handler from a view inside the surface, but the root lies above it and
  // has no handler of its own in this test.
  EXPECT_EQ(TouchHandler::forView(root_->view()), nullptr);
  clearEvents();
  // The delivery still knows both touches and accepts their phases; it is the handler that no
  // longer tracks them and stays quiet.
  ASSERT_TRUE(delivery_.moved(1, {21, 31}).has_value());
  ASSERT_TRUE(delivery_.ended(1, {21, 31}).has_value());
  ASSERT_TRUE(delivery_.ended(2, {30, 40}).has_value());
  EXPECT_TRUE(events().empty());
  // Forgetting applies to the canceled touches only, so a new identifier is tracked as usual.
  touchDown(3, {20, 30});
  EXPECT_EQ(names(), (Names{"6:onTouchStart"}));
}

// The "touch" device-control command, through the registry as zolhost runs it.
class TouchCommandTest : public OverlayTouchTest {
 protected:
  Expected<Value> send(const Value& command) { return control_.send(command); }

  // Commands act on the fixture's own window, so their touches end up in the same event log as
  // direct ones. The callback lets the harness drain the fixture's pending work.
  ControlHarness control_{environment(), window_, [this] { drain(); }};
};

TEST_F(TouchCommandTest, ChecksThatATouchAtAPointTapsTheViewThere) {
  auto& card = child(6, Rect::make(10, 20, 100, 50));
  // An untagged view covering (15, 25) to (35, 45) in the window, so it is what the point (20, 30)
  // really hits. The answer has to climb to its parent, 6.
  card.view().addSubview(std::make_shared<UIView>(Rect::make(5, 5, 20, 20)));
  auto answer = send({{"cmd", "touch"}, {"x", 20}, {"y", 30}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(*answer, (Value{{"hitTag", 6}})) << "the deepest tagged view answers";
  EXPECT_EQ(names(), (Names{"6:onTouchStart", "6:onTouchEnd"}));

  clearEvents();
  answer = send({{"cmd", "touch"}, {"x", 300}, {"y", 600}});
  ASSERT_TRUE(answer.has_value());
  // Missing every tagged view is a valid outcome: the command succeeds and reports null.
  EXPECT_EQ(*answer, (Value{{"hitTag", nullptr}}));
  EXPECT_TRUE(events().empty());
}

TEST_F(TouchCommandTest, ChecksThatATouchAlongAPathDragsThroughEveryPoint) {
  child(6, Rect::make(10, 20, 100, 50));
  // The first point begins the touch, the last ends it and those between move it, so four points
  // give one start, two moves and one end.
  auto answer = send({{"cmd", "touch"}, {"path", {{20, 30}, {25, 35}, {30, 40}, {200, 400}}}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ(*answer, (Value{{"hitTag", 6}}));
  ASSERT_EQ(names(), (Names{"6:onTouchStart", "6:onTouchMove", "6:onTouchMove", "6:onTouchEnd"}));
  // The third point (30, 40) less the child's origin (10, 20) gives x = 20. The last point gives y
  // = 400 - 20 = 380, far below the child's height of 50.
  EXPECT_EQ(events()[2].payload["locationX"], 20);
  EXPECT_EQ(events()[3].payload["pageX"], 200);
  EXPECT_EQ(events()[3].payload["locationY"], 380) << "outside the target, still in its coordinates";
}

TEST_F(TouchCommandTest, ChecksThatTheOverlayGoesToTheKeyWindowWhenItsOwnTreeHasNone) {
  overlay_->view().removeFromSuperview();
  auto detached = std::make_shared<UIView>();
  // This parent is in no window, so there is none to find by walking up from the overlay, and the
  // layer has to go straight into the key window.
  detached->addSubview(overlay_->viewPointer());
  EXPECT_EQ(overlay_->overlayLayer().superview(), window_.get());
  // Losing the superview also takes the layer out of the window, before the local parent goes
  // away.
  overlay_->view().removeFromSuperview();
}

struct TouchErrorCase {
  const char* name;
  Value command;
  // Only a part of the expected message, since the check searches for it inside the full text.
  const char* message;
};

class TouchCommandErrorTest : public TouchCommandTest, public ::testing::WithParamInterface<TouchErrorCase> {};

TEST_P(TouchCommandErrorTest, ChecksThatBadTouchesAreRefusedBeforeAnythingIsTouched) {
  child(6, Rect::make(10, 20, 100, 50));
  auto answer = send(GetParam().command);
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().message.find(GetParam().message), std::string::npos) << answer.error().message;
  EXPECT_TRUE(events().empty());
}

// In "LaterPointOutside" the first point lies on child 6, so touching while reading the path would
// already send a start. The empty event list shows that every point is checked beforehand. The
// point fails because 900 exceeds the window height of 852.
INSTANTIATE_TEST_SUITE_P(
    Errors, TouchCommandErrorTest,
    ::testing::Values(
        TouchErrorCase{"NoPoint", {{"cmd", "touch"}}, "give either \"x\" and \"y\" or \"path\""},
        TouchErrorCase{"PointAndPath", {{"cmd", "touch"}, {"x", 1}, {"y", 1}, {"path", {{1, 1}}}}, "give either"},
        TouchErrorCase{"OnlyX", {{"cmd", "touch"}, {"x", 1}}, "give both \"x\" and \"y\""},
        TouchErrorCase{"TextCoordinate", {{"cmd", "touch"}, {"x", "20"}, {"y", 30}}, "must be numbers"},
        TouchErrorCase{"EmptyPath", {{"cmd", "touch"}, {"path", Value::array()}}, "non-empty list"},
        TouchErrorCase{"PathOfNumbers", {{"cmd", "touch"}, {"path", {1, 2}}}, "\"path\"[0] must be an [x, y] pair"},
        TouchErrorCase{"LaterPointOutside", {{"cmd", "touch"}, {"path", {{20, 30}, {20, 900}}}},
                       "point (20, 900) lies outside the window (393, 852)"},
        TouchErrorCase{"NegativePoint", {{"cmd", "touch"}, {"x", -1}, {"y", 30}}, "lies outside the window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::testing
