// Form sheets: configuration from the screen's properties, detent changes, fitting to
// content, and the user's dismissal attempts by swipe and by backdrop tap.

#include <algorithm>
#include <functional>

#include "platform/log.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_scroll_view.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_content_view.h"
#include "screens/page_controller.h"
#include "screens/page_sheet.h"
#include "screens/sheet_configuration.h"
#include "screens/sheet_control.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

using Log = std::vector<std::string>;

std::vector<std::string> identifiers(const UIPresentationController& sheet) {
  std::vector<std::string> list;
  for (const auto& detent : sheet.detents) list.push_back(detent.identifier);
  return list;
}

// Tests the configuration function alone, on a bare controller without a screen or a stack. The
// iOS 16 branch is a parameter, so both ways of building detents run on any system.
class SheetConfigurationTest : public ::testing::Test {
 protected:
  SheetConfigurationTest() : presented_(std::make_shared<UIViewController>()) {}
  UIPresentationController& sheet() { return *presented_->presentationController(); }
  void configure(const ScreenProperties& properties, bool iOS16) {
    configureFormSheet(sheet(), properties, iOS16, initialDetentApplied_);
  }
  std::shared_ptr<UIViewController> presented_;
  // Lives outside configure because it has to outlast single calls: once set, later calls leave
  // the selected detent alone.
  bool initialDetentApplied_ = false;
};

// With iOS 16 each allowed value gets its own detent, named by its index. Without it only the
// system's medium and large are available, and a single value also selects its detent: {0.4} gives
// and selects "medium".
TEST_F(SheetConfigurationTest, ChecksTheDetentsTheAllowedValuesGive) {
  struct Case {
    std::vector<double> allowed;
    bool iOS16;
    std::vector<std::string> detents;
    std::string selected;
  };
  for (const auto& c : std::vector<Case>{
           {{0.5, 1.0}, true, {"0", "1"}, ""},
           {{0.25, 0.5, 0.75}, true, {"0", "1", "2"}, ""},
           {{}, true, {"large"}, ""},      // left as UIKit has them
           {{-1}, true, {"large"}, ""},    // set by the content
           {{}, false, {"medium", "large"}, ""},
           {{0.4}, false, {"medium"}, "medium"},
           {{1.0}, false, {"large"}, "large"},
           {{0.3, 0.9}, false, {"medium", "large"}, ""},
           {{0.9, 0.3}, false, {"large"}, ""},  // unsorted: logged, previous kept
       }) {
    SCOPED_TRACE(::testing::Message() << c.allowed.size() << " values, iOS16 " << c.iOS16);
    // Each case needs a new controller, otherwise detents left by the case before would pass for
    // the defaults in the rows that keep what was there.
    presented_ = std::make_shared<UIViewController>();
    initialDetentApplied_ = false;
    ScreenProperties properties;
    properties.sheetAllowedDetents = c.allowed;
    configure(properties, c.iOS16);
    EXPECT_EQ(identifiers(sheet()), c.detents);
    EXPECT_EQ(sheet().selectedDetentIdentifier, c.selected);
    // The flag is set even in the rows where nothing gets selected.
    EXPECT_TRUE(initialDetentApplied_);
  }
}

TEST_F(SheetConfigurationTest, ChecksThatCustomDetentsResolveAgainstTheMaximumHeight) {
  ScreenProperties properties;
  properties.sheetAllowedDetents = {0.5, 1.5};
  configure(properties, true);
  ASSERT_EQ(sheet().detents.size(), 2u);
  auto window = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  window->setSafeAreaInsets({59, 0, 34, 0});
  window->addSubview(presented_->viewPointer());
  // Only the top inset is taken off, not the bottom 34: 852 - 59 = 793. The value 0.5 then
  // resolves to 396.5, while 1.5 would be 1189.5 and is cut to 793.
  double maximum = 852 - 59;
  EXPECT_EQ(sheet().maximumDetentValue(), maximum);
  EXPECT_EQ(sheet().resolvedHeight(sheet().detents[0]), 0.5 * maximum);
  EXPECT_EQ(sheet().resolvedHeight(sheet().detents[1]), maximum) << "never taller than the maximum";
}

TEST_F(SheetConfigurationTest, ChecksThatTheInitialDetentIsAppliedOnce) {
  ScreenProperties properties;
  properties.sheetAllowedDetents = {0.3, 0.6, 1.0};
  properties.sheetInitialDetent = 1;
  configure(properties, true);
  EXPECT_EQ(sheet().selectedDetentIdentifier, "1");
  // The flag is still set from the first call, so index 2 is ignored although it is a valid index.
  properties.sheetInitialDetent = 2;
  configure(properties, true);
  EXPECT_EQ(sheet().selectedDetentIdentifier, "1") << "a later change has no effect";

  LogCapture logs;
  // Three detents allow the indexes 0 to 2, so -1 and 3 lie just outside on either side. The flag
  // is set all the same, which means a bad index uses up the one chance to choose the initial
  // detent.
  for (int outOfBounds : {-1, 3}) {
    presented_ = std::make_shared<UIViewController>();
    initialDetentApplied_ = false;
    properties.sheetInitialDetent = outOfBounds;
    configure(properties, true);
    EXPECT_EQ(sheet().selectedDetentIdentifier, "");
    EXPECT_TRUE(initialDetentApplied_);
  }
  EXPECT_EQ(logs.count(LogLevel::Error, "out of bounds"), 2u);
}

TEST_F(SheetConfigurationTest, ChecksTheLargestUndimmedDetentGrabberAndCornerRadius) {
  struct Case {
    int undimmed;
    std::vector<double> allowed;
    bool iOS16;
    std::string identifier;
  };
  // An index past the end falls back to the last detent: 5 with two values gives "1", and 1 with
  // the single value 0.4 gives "medium". -1 means that every detent dims.
  for (const auto& c : std::vector<Case>{{5, {0.5, 1.0}, true, "1"},
                                         {-1, {0.5, 1.0}, true, ""},
                                         {0, {0.5, 1.0}, true, "0"},
                                         {1, {0.4}, false, "medium"},
                                         {1, {0.3, 0.9}, false, "large"}}) {
    SCOPED_TRACE(c.undimmed);
    presented_ = std::make_shared<UIViewController>();
    ScreenProperties properties;
    properties.sheetAllowedDetents = c.allowed;
    properties.sheetLargestUndimmedDetent = c.undimmed;
    configure(properties, c.iOS16);
    EXPECT_EQ(sheet().largestUndimmedDetentIdentifier, c.identifier);
  }
  ScreenProperties properties;
  properties.sheetAllowedDetents = {0.5, 1.0};
  properties.sheetLargestUndimmedDetent = 0;
  // A valid index goes in first, so that the rejected -2 below has a visible earlier value to
  // leave in place.
  configure(properties, true);
  LogCapture logs;
  properties.sheetLargestUndimmedDetent = -2;
  configure(properties, true);
  EXPECT_EQ(sheet().largestUndimmedDetentIdentifier, "0") << "below -1: logged and left as it was";
  EXPECT_EQ(logs.count(LogLevel::Error, "sheetLargestUndimmedDetent"), 1u);

  properties.sheetGrabberVisible = true;
  properties.sheetCornerRadius = -1;
  configure(properties, true);
  EXPECT_TRUE(sheet().prefersGrabberVisible);
  EXPECT_FALSE(sheet().preferredCornerRadius.has_value()) << "negative: the system radius";
  properties.sheetCornerRadius = 12;
  configure(properties, true);
  EXPECT_EQ(sheet().preferredCornerRadius, 12.0);
}

// Runs the same configuration through real screens, a stack and a presentation, driven by
// simulated swipes and taps.
class SheetTest : public ScreensTest {
 protected:
  // A stack with a root screen and a form sheet (tag 3) on top.
  PageView& presentSheet(Value props) {
    // The stack settles with its root screen before the sheet is added, so the presentation starts
    // without another transition in the way.
    PageStackView& stack = makeStack();
    mount(stack, makeScreen(2), 0);
    settle();
    // Overwrites any presentation the caller passed; the other properties go through unchanged.
    props["stackPresentation"] = "formSheet";
    PageView& sheetScreen = makeScreen(3, props);
    mount(stack, sheetScreen, 1);
    settle();
    // Drops the events of the opening, so a test's log begins with its own first action.
    clearEvents();
    return sheetScreen;
  }
  UIPresentationController& sheetOf(PageView& screen) { return *screen.controller()->presentationController(); }
};

TEST_F(SheetTest, ChecksThatDraggingToTheLargerDetentReportsItsIndex) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.5, 1.0})}});
  EXPECT_EQ(identifiers(sheetOf(screen)), (std::vector<std::string>{"0", "1"}));
  auto answer = swipeSheet(*window_, {{"detent", 1}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ((*answer)["changed"], true);
  // The sheet's new size also lays the screen out again (headerHeightChange).
  auto detentEvents = [this] {
    std::vector<Value> list;
    for (const auto& event : events()) {
      if (event.handler == "onSheetDetentChanged") list.push_back(event.payload);
    }
    return list;
  };
  ASSERT_EQ(detentEvents().size(), 1u);
  EXPECT_EQ(detentEvents()[0], (Value{{"index", 1}, {"isStable", true}}));
  EXPECT_EQ((*swipeSheet(*window_, {{"detent", 1}}))["changed"], false) << "already there: no event";
  EXPECT_EQ(detentEvents().size(), 1u);
  // Two detents have the indexes 0 and 1, so asking for 2 gives an error instead of the nearest
  // detent.
  EXPECT_FALSE(swipeSheet(*window_, {{"detent", 2}}).has_value());
  Value described = screen.view().describeDetails();
  EXPECT_EQ(described["sheet"]["selectedDetent"], 1);
  EXPECT_EQ(described["sheet"]["detents"].size(), 2u);
}

// Covers the once-only rule through the screen's own properties, which shows that the screen keeps
// the flag between updates.
TEST_F(SheetTest, ChecksThatTheSheetOpensAtItsInitialDetentOnce) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.3, 0.6, 1.0})}, {"sheetInitialDetent", 1}});
  EXPECT_EQ(sheetOf(screen).selectedDetentIdentifier, "1");
  screen.updateProps({{"sheetInitialDetent", 2}});
  EXPECT_EQ(sheetOf(screen).selectedDetentIdentifier, "1");
}

// Both attempts end in the same cancelled event with a count of 1, but the swipe also sends
// gestureCancel first, since a gesture had begun. The tap has no gesture to cancel.
TEST_F(SheetTest, ChecksThatAPreventedDismissalIsReportedForSwipeAndBackdrop) {
  PageView& screen = presentSheet({{"preventNativeDismiss", true}});
  auto tap = tapBackdrop(*window_);
  ASSERT_TRUE(tap.has_value()) << tap.error().message;
  EXPECT_EQ((*tap)["action"], "dismissCancelled");
  settle();
  EXPECT_EQ(eventLog(), (Log{"3:nativeDismissCancelled(1)"}));
  clearEvents();
  auto swipe = swipeSheet(*window_, {{"dismiss", true}});
  ASSERT_TRUE(swipe.has_value());
  EXPECT_EQ((*swipe)["action"], "dismissRefused");
  settle();
  EXPECT_EQ(eventLog(), (Log{"3:gestureCancel", "3:nativeDismissCancelled(1)"}));
  // After two refused attempts the sheet is still the top presented controller.
  EXPECT_EQ(window_->topPresentedViewController(), screen.controller());
}

TEST_F(SheetTest, ChecksThatABackdropTapDismissesASheetThatMayGo) {
  presentSheet(Value::object());
  auto tap = tapBackdrop(*window_);
  ASSERT_TRUE(tap.has_value());
  EXPECT_EQ((*tap)["action"], "dismiss");
  settle();
  Log log = eventLog();
  // Looks for the one entry instead of comparing the whole log, because the dismissal also sends
  // lifecycle and progress events.
  EXPECT_NE(std::find(log.begin(), log.end(), "3:dismissed(1)"), log.end());
  EXPECT_EQ(window_->topPresentedViewController(), root_.get());
}

// Index 0 is the largest undimmed detent, so at detent 0 the tap goes through to what lies behind,
// and at detent 1 the backdrop is dimmed and takes the tap as a dismissal.
TEST_F(SheetTest, ChecksThatAnUndimmedBackdropLetsTheTapThrough) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.5, 1.0})}, {"sheetLargestUndimmedDetent", 0}});
  EXPECT_EQ((*tapBackdrop(*window_))["action"], "passedThrough");
  // Moves the sheet above the undimmed detent; without this the second tap would pass through as
  // well.
  ASSERT_TRUE(swipeSheet(*window_, {{"detent", 1}}).has_value());
  clearEvents();
  EXPECT_EQ((*tapBackdrop(*window_))["action"], "dismiss") << "dimmed at the larger detent";
  settle();
  EXPECT_NE(window_->topPresentedViewController(), screen.controller());
}

// With -1 as the only allowed value the content sets the detent: a height of 280 gives one detent
// "0" of 280, and a new layout of 320 replaces it.
TEST_F(SheetTest, ChecksThatAFitToContentSheetFollowsItsContentHeight) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({-1})}});
  // The test owns this content itself, outside components_, so it has to be unmounted before the
  // pointer goes out of scope.
  auto content = std::make_unique<PageContentView>(*context_, 4);
  screen.mountChild(*content, 0);
  content->updateLayout(Rect::make(0, 0, 393, 280));
  ASSERT_EQ(sheetOf(screen).detents.size(), 1u);
  EXPECT_EQ(sheetOf(screen).detents[0], (UISheetDetent{"0", 280}));
  content->updateLayout(Rect::make(0, 0, 393, 320));
  EXPECT_EQ(sheetOf(screen).detents[0], (UISheetDetent{"0", 320}));
  screen.unmountChild(*content, 0);
}

}  // namespace
}  // namespace zol::testing

namespace zol::testing {
namespace {

// The new screen goes into the same stack at index 2 but is pushed below the open sheet. While
// that push runs, a presentation asked of the sheet's controller is held back, and it goes ahead
// once the stack is done.
TEST_F(SheetTest, ChecksThatAModalPresentsOnlyOnceItsStacksTransitionIsOver) {
  PageView& sheetScreen = presentSheet(Value::object());
  PageStackView& stack = *sheetScreen.stack();
  mount(stack, makeScreen(4), 2);
  drain();
  // A single frame is enough to start the push and far too short to finish it, so the presentation
  // request falls in the middle.
  dispatch().advance(CADisplayLink::kFrameInterval);
  ASSERT_TRUE(stack.navigationController().isTransitioning()) << "the push below the sheet runs";
  auto alert = std::make_shared<UIViewController>();
  // Asked for without animation, so the wait can only come from the stack's transition.
  sheetScreen.controller()->presentViewController(alert, false);
  EXPECT_EQ(sheetScreen.controller()->presentedViewController(), nullptr) << "waits for the push";
  settle();
  EXPECT_EQ(sheetScreen.controller()->presentedViewController(), alert.get());
}

}  // namespace
}  // namespace zol::testing

namespace zol::testing {
namespace {

// Below iOS 16 the system detents stand for the allowed values by their place.
TEST_F(SheetConfigurationTest, ChecksTheIndexASystemDetentReports) {
  struct Case {
    std::vector<double> allowed;
    std::string selected;
    int index;
  };
  // The index counts within the allowed values, not within the system's detents: "large" is 1 next
  // to 0.3 and 0.9 but 0 when 1.0 is the only value. With no values both system detents are
  // present, so medium is 0 and large is 1.
  for (const auto& c : std::vector<Case>{{{0.3, 0.9}, "large", 1},
                                         {{0.3, 0.9}, "medium", 0},
                                         {{1.0}, "large", 0},
                                         {{}, "large", 1},
                                         {{}, "medium", 0}}) {
    SCOPED_TRACE(c.selected);
    presented_ = std::make_shared<UIViewController>();
    ScreenProperties properties;
    properties.sheetAllowedDetents = c.allowed;
    configure(properties, false);
    // Set by hand after configuring, as if the user had dragged the sheet there.
    sheet().selectedDetentIdentifier = c.selected;
    EXPECT_EQ(selectedDetentIndex(sheet(), properties), c.index);
  }
}

}  // namespace
}  // namespace zol::testing

namespace zol::testing {
namespace {

TEST_F(SheetTest, ChecksThatTheSheetFollowsItsDetentFrameByFrame) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.5, 1.0})}});
  UIView& view = screen.view();
  const Rect container = sheetOf(screen).containerView()->bounds();
  // The expected frame is relative to the container: in one 800 high, the 0.5 detent would start
  // at y 400 and be 400 high.
  const double half = container.size.height / 2;
  EXPECT_EQ(view.frame(), Rect::make(0, half, container.size.width, half)) << "the first detent, at the bottom";

  ASSERT_TRUE(swipeSheet(*window_, {{"detent", 1}}).has_value());
  // The view's own frame takes the final value at once; only the presentation frame, read in the
  // loop, moves over time.
  EXPECT_EQ(view.frame(), (Rect{{0, 0}, container.size}));
  std::vector<double> tops;
  // The limit of 60 frames ends the loop if the animation doesn't stop, and the check that the
  // last top is 0 then fails.
  while (view.hasRunningAnimations() && tops.size() < 60) {
    dispatch().advance(CADisplayLink::kFrameInterval);
    tops.push_back(view.presentation().frame.minY());
  }
  ASSERT_GE(tops.size(), 2u);
  // Read from back to front the tops must not decrease, so from frame to frame the top edge may
  // stay or move up but not down.
  EXPECT_TRUE(std::is_sorted(tops.rbegin(), tops.rend())) << "rises every frame";
  // The first frame must already have moved off the old detent, which rules out a delayed start.
  EXPECT_LT(tops.front(), half);
  EXPECT_EQ(tops.back(), 0);
  EXPECT_EQ(screen.view().describeDetails()["sheet"]["selectedDetent"], 1);
}

// Goes one step past the detent's value and checks the frame: a container 800 high puts a sheet of
// 280 at y 520, against the bottom edge.
TEST_F(SheetTest, ChecksThatAFitToContentSheetTakesTheContentsHeight) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({-1})}});
  auto content = std::make_unique<PageContentView>(*context_, 4);
  screen.mountChild(*content, 0);
  content->updateLayout(Rect::make(0, 0, 393, 280));
  settle();
  const Rect container = sheetOf(screen).containerView()->bounds();
  EXPECT_EQ(screen.view().frame(), Rect::make(0, container.size.height - 280, container.size.width, 280));
  screen.unmountChild(*content, 0);
}

// Adds a content wrapper, in which the sheet looks for a scroll view to size and watch.
class SheetScrollViewTest : public SheetTest {
 protected:
  // A form sheet (tag 3) with a content wrapper (tag 4) holding `children`.
  PageView& sheetWithContent(const std::vector<std::shared_ptr<UIView>>& children) {
    PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({1.0})}});
    content_ = std::make_unique<PageContentView>(*context_, 4);
    screen.mountChild(*content_, 0);
    // The children go in before the wrapper's layout, so that this layout already finds the scroll
    // view.
    for (const auto& child : children) content_->view().addSubview(child);
    content_->updateLayout(Rect{{0, 0}, screen.view().bounds().size});
    return screen;
  }
  // This body runs before content_ and the base fixture's components are destroyed, so the screen
  // lets go of the wrapper while both exist. The check of screen() skips a wrapper that has no
  // screen, and content_ is null if sheetWithContent wasn't called.
  ~SheetScrollViewTest() override {
    if (content_ && content_->screen()) content_->screen()->unmountChild(*content_, 0);
  }
  std::unique_ptr<PageContentView> content_;
};

// One arrangement of the wrapper's children. The expected frame is a function because the screen's
// size is known only once the sheet is presented.
struct WrapperCase {
  const char* name;
  bool header;
  Rect placed;
  // From the screen's size and the header's height (60).
  std::function<Rect(Size, double)> expected;
};

class SheetWrapperTest : public SheetScrollViewTest, public ::testing::WithParamInterface<WrapperCase> {};

TEST_P(SheetWrapperTest, ChecksWhereTheWrapperPlacesItsScrollViewAndKeepsItThere) {
  const WrapperCase& c = GetParam();
  auto scroll = std::make_shared<UIScrollView>(c.placed);
  std::vector<std::shared_ptr<UIView>> children;
  if (c.header) children.push_back(std::make_shared<UIView>(Rect::make(0, 0, 393, 60)));
  children.push_back(scroll);
  PageView& screen = sheetWithContent(children);
  const Size size = screen.view().bounds().size;
  // Checked before the frames, since the correction below depends on this scroll view being the
  // observed one.
  EXPECT_EQ(screen.sheet().observedScrollView(), scroll.get());
  EXPECT_EQ(scroll->frame(), c.expected(size, 60));
  // The script's layout shrinks it: the observed bounds change puts it back.
  scroll->setFrame(Rect{scroll->frame().origin, {50, 50}});
  EXPECT_EQ(scroll->frame(), c.expected(size, 60));
}

// A scroll view that comes first keeps its origin and takes the screen's full size. After a
// header, it is moved down only if it would overlap: y 0 becomes 60, while y 70 stays. The height
// loses the header's 60 in both cases, so a screen 700 high gives 640 even when the view starts at
// 70.
INSTANTIATE_TEST_SUITE_P(
    Children, SheetWrapperTest,
    ::testing::Values(
        WrapperCase{"FirstChild", false, Rect::make(4, 10, 100, 100), [](Size s, double) { return Rect{{4, 10}, s}; }},
        WrapperCase{"AfterAHeaderAtTheTop", true, Rect::make(0, 0, 100, 100),
                    [](Size s, double h) { return Rect::make(0, h, s.width, s.height - h); }},
        WrapperCase{"AfterAHeaderPlacedLower", true, Rect::make(0, 70, 100, 100),
                    [](Size s, double h) { return Rect::make(0, 70, s.width, s.height - h); }}),
    [](const ::testing::TestParamInfo<WrapperCase>& info) { return std::string(info.param.name); });

TEST_F(SheetScrollViewTest, ChecksThatACrowdedWrapperWarnsOnceAndLeavesAThirdChildAlone) {
  // The capture must start before the sheet is built, because laying out the wrapper may already
  // log the warning.
  LogCapture logs;
  auto scroll = std::make_shared<UIScrollView>(Rect::make(0, 0, 100, 100));
  PageView& screen = sheetWithContent({std::make_shared<UIView>(Rect::make(0, 0, 393, 60)),
                                       std::make_shared<UIView>(Rect::make(0, 60, 393, 40)), scroll});
  // Asks for another layout pass; the count must still be 1, so the warning isn't repeated.
  screen.view().setNeedsLayout();
  EXPECT_EQ(logs.count(LogLevel::Warning, "more than two children"), 1u);
  EXPECT_EQ(scroll->frame(), Rect::make(0, 0, 100, 100)) << "the wrapper's own layout stands";
}

// Without a wrapper the search goes down through the first subviews and finds a scroll view inside
// a plain holder.
TEST_F(SheetScrollViewTest, ChecksThatWithoutAWrapperTheFirstScrollViewFillsTheScreenUntilInvalidated) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.5})}});
  auto holder = std::make_shared<UIView>(Rect::make(0, 0, 200, 200));
  auto scroll = std::make_shared<UIScrollView>(Rect::make(5, 5, 100, 100));
  holder->addSubview(scroll);
  // Inserted at index 0 so that the holder is the screen's first subview, where the search begins.
  screen.view().insertSubview(holder, 0);
  screen.view().setNeedsLayout();
  // The size comes from the screen, not from the 200 by 200 holder, and the origin moves from (5,
  // 5) to zero.
  EXPECT_EQ(scroll->frame(), (Rect{{0, 0}, screen.view().bounds().size}));

  // Invalidating drops the observation, so a frame set afterwards stays as given instead of being
  // put back.
  screen.invalidate();
  EXPECT_EQ(screen.sheet().observedScrollView(), nullptr);
  scroll->setFrame(Rect::make(5, 5, 100, 100));
  EXPECT_EQ(scroll->frame(), Rect::make(5, 5, 100, 100)) << "no longer observed";
}

// The counterpart to the test before: a scroll view sits first in the screen and a layout is
// requested, but the screen has no form sheet presentation, so it is neither observed nor resized.
TEST_F(SheetScrollViewTest, ChecksThatOnlyAFormSheetTakesCareOfItsScrollView) {
  PageStackView& stack = makeStack();
  PageView& screen = makeScreen(2);
  mount(stack, screen, 0);
  settle();
  auto scroll = std::make_shared<UIScrollView>(Rect::make(5, 5, 100, 100));
  screen.view().insertSubview(scroll, 0);
  screen.view().setNeedsLayout();
  EXPECT_EQ(screen.sheet().observedScrollView(), nullptr);
  EXPECT_EQ(scroll->frame(), Rect::make(5, 5, 100, 100));
}

}  // namespace
}  // namespace zol::testing
