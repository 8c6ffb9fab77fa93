// Form sheets: configuration from the screen's properties, detent changes, fitting to
// content, and the user's dismissal attempts by swipe and by backdrop tap.

#include "platform/log.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_content_view.h"
#include "screens/page_controller.h"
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

class SheetConfigurationTest : public ::testing::Test {
 protected:
  SheetConfigurationTest() : presented_(std::make_shared<UIViewController>()) {}
  UIPresentationController& sheet() { return *presented_->presentationController(); }
  void configure(const ScreenProperties& properties, bool iOS16) {
    configureFormSheet(sheet(), properties, iOS16, initialDetentApplied_);
  }
  std::shared_ptr<UIViewController> presented_;
  bool initialDetentApplied_ = false;
};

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
           {{}, true, {"medium", "large"}, ""},      // left as UIKit has them
           {{-1}, true, {"medium", "large"}, ""},    // set by the content
           {{}, false, {"medium", "large"}, ""},
           {{0.4}, false, {"medium"}, "medium"},
           {{1.0}, false, {"large"}, "large"},
           {{0.3, 0.9}, false, {"medium", "large"}, ""},
           {{0.9, 0.3}, false, {"medium", "large"}, ""},  // unsorted: logged, previous kept
       }) {
    SCOPED_TRACE(::testing::Message() << c.allowed.size() << " values, iOS16 " << c.iOS16);
    presented_ = std::make_shared<UIViewController>();
    initialDetentApplied_ = false;
    ScreenProperties properties;
    properties.sheetAllowedDetents = c.allowed;
    configure(properties, c.iOS16);
    EXPECT_EQ(identifiers(sheet()), c.detents);
    EXPECT_EQ(sheet().selectedDetentIdentifier, c.selected);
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
  properties.sheetInitialDetent = 2;
  configure(properties, true);
  EXPECT_EQ(sheet().selectedDetentIdentifier, "1") << "a later change has no effect";

  LogCapture logs;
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

class SheetTest : public ScreensTest {
 protected:
  // A stack with a root screen and a form sheet (tag 3) on top.
  PageView& presentSheet(Value props) {
    PageStackView& stack = makeStack();
    mount(stack, makeScreen(2), 0);
    settle();
    props["stackPresentation"] = "formSheet";
    PageView& sheetScreen = makeScreen(3, props);
    mount(stack, sheetScreen, 1);
    settle();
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
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].handler, "onSheetDetentChanged");
  EXPECT_EQ(events()[0].payload, (Value{{"index", 1}, {"isStable", true}}));
  EXPECT_EQ((*swipeSheet(*window_, {{"detent", 1}}))["changed"], false) << "already there: no event";
  EXPECT_EQ(events().size(), 1u);
  EXPECT_FALSE(swipeSheet(*window_, {{"detent", 2}}).has_value());
  Value described = screen.view().describeDetails();
  EXPECT_EQ(described["sheet"]["selectedDetent"], 1);
  EXPECT_EQ(described["sheet"]["detents"].size(), 2u);
}

TEST_F(SheetTest, ChecksThatTheSheetOpensAtItsInitialDetentOnce) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.3, 0.6, 1.0})}, {"sheetInitialDetent", 1}});
  EXPECT_EQ(sheetOf(screen).selectedDetentIdentifier, "1");
  screen.updateProps({{"sheetInitialDetent", 2}});
  EXPECT_EQ(sheetOf(screen).selectedDetentIdentifier, "1");
}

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
  EXPECT_EQ(window_->topPresentedViewController(), screen.controller());
}

TEST_F(SheetTest, ChecksThatABackdropTapDismissesASheetThatMayGo) {
  presentSheet(Value::object());
  auto tap = tapBackdrop(*window_);
  ASSERT_TRUE(tap.has_value());
  EXPECT_EQ((*tap)["action"], "dismiss");
  settle();
  Log log = eventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "3:dismissed(1)"), log.end());
  EXPECT_EQ(window_->topPresentedViewController(), root_.get());
}

TEST_F(SheetTest, ChecksThatAnUndimmedBackdropLetsTheTapThrough) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({0.5, 1.0})}, {"sheetLargestUndimmedDetent", 0}});
  EXPECT_EQ((*tapBackdrop(*window_))["action"], "passedThrough");
  ASSERT_TRUE(swipeSheet(*window_, {{"detent", 1}}).has_value());
  clearEvents();
  EXPECT_EQ((*tapBackdrop(*window_))["action"], "dismiss") << "dimmed at the larger detent";
  settle();
  EXPECT_NE(window_->topPresentedViewController(), screen.controller());
}

TEST_F(SheetTest, ChecksThatAFitToContentSheetFollowsItsContentHeight) {
  PageView& screen = presentSheet({{"sheetAllowedDetents", Value::array({-1})}});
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

TEST_F(SheetTest, ChecksThatAModalPresentsOnlyOnceItsStacksTransitionIsOver) {
  PageView& sheetScreen = presentSheet(Value::object());
  PageStackView& stack = *sheetScreen.stack();
  mount(stack, makeScreen(4), 2);
  drain();
  dispatch().advance(CADisplayLink::kFrameInterval);
  ASSERT_TRUE(stack.navigationController().isTransitioning()) << "the push below the sheet runs";
  auto alert = std::make_shared<UIViewController>();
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
    sheet().selectedDetentIdentifier = c.selected;
    EXPECT_EQ(selectedDetentIndex(sheet(), properties), c.index);
  }
}

}  // namespace
}  // namespace zol::testing
