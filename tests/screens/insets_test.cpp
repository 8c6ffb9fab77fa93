// Safe-area insets: measuring with the one-pixel threshold, keyboard re-measuring, the
// padding and margin rules in the layout tree, screen insets and the initial metrics.

#include "screens/inset_edges_view.h"
#include "screens/inset_metrics_module.h"
#include "screens/inset_rules.h"
#include "screens/inset_source_view.h"
#include "platform/uikit/ui_navigation_bar.h"
#include "platform/uikit/ui_tab_bar.h"
#include "screens/header_configuration.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_inset_edges_view.h"
#include "screens/tab_bar_host_view.h"
#include "screens/tab_page_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Each row combines a safe-area inset with the view's own value on one edge. With 47 and 10,
// maximum keeps the larger, 47, additive gives 47 + 10 = 57, and off ignores the inset and leaves
// 10.
TEST(InsetRulesTest, ChecksTheEdgeModes) {
  struct Case {
    const char* mode;
    double inset;
    double own;
    // The second maximum row turns the sizes round: with an inset of 5 the own value of 10 wins,
    // so the mode is a true maximum and not simply the inset.
    double result;
  };
  // A device with a 47-point top inset and a margin-top of 10.
  for (const auto& c : std::vector<Case>{{"maximum", 47, 10, 47},
                                         {"additive", 47, 10, 57},
                                         {"off", 47, 10, 10},
                                         {"maximum", 5, 10, 10},
                                         {"", 47, 10, 57}}) {
    // Names the mode in a failure, as the rows share one expectation.
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(applyInsetEdge(insetEdgeModeFor(Value(c.mode)), c.inset, c.own), c.result);
  }
}

// The four numbers of EdgeInsets stand for top, left, bottom and right, in that order, here and in
// the tests below.
TEST(InsetRulesTest, ChecksThatAnEdgeTakesItsOwnValueThenItsAxisThenAll) {
  EXPECT_EQ(ownStyleEdges(Value{{"paddingVertical", 8}}, "padding"), (EdgeInsets{8, 0, 8, 0}));
  // Left takes its own 1, right falls back to the horizontal 6, and top and bottom, having neither
  // an own nor an axis value, take the general 4.
  EXPECT_EQ(ownStyleEdges(Value{{"padding", 4}, {"paddingHorizontal", 6}, {"paddingLeft", 1}}, "padding"),
            (EdgeInsets{4, 1, 4, 6}));
  // The same keys are also found when they sit inside a nested style object.
  EXPECT_EQ(ownStyleEdges(Value{{"style", {{"marginTop", 10}}}}, "margin"), (EdgeInsets{10, 0, 0, 0}));
  EXPECT_EQ(ownStyleEdges(Value{{"marginTop", "12%"}}, "margin").top, 12) << "percent counts as a plain number";
  EXPECT_EQ(ownStyleEdges(Value::object(), "padding"), EdgeInsets{});
}

// A pixel is 1/3 of a point here, about 0.33. A change of 0.2 stays below it and 0.5 exceeds it;
// the last case shows that one edge moving by 0.4 is enough.
TEST(InsetRulesTest, ChecksTheOnePixelThresholdOnAThreeTimesScreen) {
  const double pixel = 1.0 / 3;
  EXPECT_FALSE(insetsDifferBeyond({59, 0, 34, 0}, {59.2, 0, 34, 0}, pixel));
  EXPECT_TRUE(insetsDifferBeyond({59, 0, 34, 0}, {59.5, 0, 34, 0}, pixel));
  EXPECT_TRUE(insetsDifferBeyond({59, 0, 34, 0}, {59, 0, 34, 0.4}, pixel));
}

class InsetsTest : public ScreensTest {
 protected:
  // Props are applied before the component is registered under its tag. The registry holds a bare
  // pointer while components_ owns the object, so the returned reference stays valid as long as
  // components_ keeps it.
  template <typename T>
  T& make(int tag, Value props = Value::object()) {
    auto component = std::make_unique<T>(*context_, tag);
    component->updateProps(props);
    // Taken before the move below, which empties the unique_ptr but leaves the object at its
    // address.
    T* raw = component.get();
    context_->components[tag] = raw;
    components_.push_back(std::move(component));
    return *raw;
  }
  // Gathers the events of every source without looking at tags, so the counts are only meaningful
  // in a test with a single source.
  std::vector<Value> insetsEvents() const {
    std::vector<Value> list;
    for (const auto& event : events()) {
      if (event.handler == "onInsetsChange") list.push_back(event.payload);
    }
    return list;
  }
  // Using at() makes a tag without written edges fail the test, where operator[] would quietly
  // yield zeros.
  const LayoutEdges& edgesOf(int tag) { return context_->layoutEdges.at(tag); }
};

// Each step changes one thing, either the window's insets or the source's frame, and the running
// count of events shows whether that step sent a report.
TEST_F(InsetsTest, ChecksThatASourceReportsOnlyChangesBeyondOnePixelOrAFrameChange) {
  InsetSourceView& source = make<InsetSourceView>(5);
  root_->view().addSubview(source.viewPointer());
  source.updateLayout(Rect::make(0, 0, 393, 852));
  ASSERT_EQ(insetsEvents().size(), 1u) << "the first measurement always sends";
  EXPECT_EQ(insetsEvents()[0], (Value{{"insets", {{"top", 59.0}, {"right", 0.0}, {"bottom", 34.0}, {"left", 0.0}}},
                                      {"frame", {{"x", 0.0}, {"y", 0.0}, {"width", 393.0}, {"height", 852.0}}}}));
  window_->setSafeAreaInsets({59.2, 0, 34, 0});
  // The notification forces a measurement, so the unchanged count comes from the threshold and not
  // from a source that never looked.
  environment().notificationCenter.post("UIKeyboardDidShowNotification", Value());
  EXPECT_EQ(insetsEvents().size(), 1u) << "0.2 points on a 3x screen is below one pixel";
  // The difference counts from the last reported 59, not from the 59.2 measured in between: 59.5 -
  // 59 = 0.5 exceeds a pixel, while 59.5 - 59.2 = 0.3 would not. Small steps therefore cannot add
  // up unnoticed.
  window_->setSafeAreaInsets({59.5, 0, 34, 0});
  ASSERT_EQ(insetsEvents().size(), 2u) << "the model reports the window's new insets";
  EXPECT_EQ(insetsEvents()[1]["insets"]["top"], 59.5);
  environment().notificationCenter.post("UIKeyboardDidChangeFrameNotification", Value());
  EXPECT_EQ(insetsEvents().size(), 2u) << "the keyboard re-measures; nothing changed";
  source.updateLayout(Rect::make(0, 100, 393, 600));
  ASSERT_EQ(insetsEvents().size(), 3u) << "moved: the frame changed";
  EXPECT_EQ(insetsEvents()[2]["frame"]["y"], 100.0);
  // The view now starts at 100, below the 59 points of the top inset, so nothing of it reaches the
  // view.
  EXPECT_EQ(insetsEvents()[2]["insets"]["top"], 0.0);
  source.updateLayout(Rect::make(0, 100, 393, 600));
  // The same frame and the same insets again send nothing, even with a new layout call.
  EXPECT_EQ(insetsEvents().size(), 3u);
}

// Takes away one condition at a time, first the superview and then the size, and reports only once
// both are there.
TEST_F(InsetsTest, ChecksThatASourceWithoutSizeOrSuperviewReportsNothing) {
  InsetSourceView& source = make<InsetSourceView>(5);
  source.updateLayout(Rect::make(0, 0, 393, 852));
  EXPECT_TRUE(insetsEvents().empty()) << "not in a view hierarchy";
  // The size has to go before the view is added; otherwise attaching it with the earlier full
  // frame could already send a report.
  source.updateLayout(Rect::make(0, 0, 0, 0));
  root_->view().addSubview(source.viewPointer());
  EXPECT_TRUE(insetsEvents().empty()) << "no size";
  source.updateLayout(Rect::make(0, 0, 393, 852));
  EXPECT_EQ(insetsEvents().size(), 1u);
  source.prepareForRecycle();
  // Clearing the events lets the count below speak for the layout after recycling alone.
  clearEvents();
  source.updateLayout(Rect::make(0, 0, 393, 852));
  EXPECT_EQ(insetsEvents().size(), 1u) << "recycled: the next measurement sends again, insets unchanged or not";
}

// The views are attached to a source that has already measured, so they must take its current
// insets on being added, without waiting for the next change.
TEST_F(InsetsTest, ChecksTheMarginRulesWithFortySevenPointInsets) {
  window_->setSafeAreaInsets({47, 0, 34, 0});
  InsetSourceView& source = make<InsetSourceView>(5);
  root_->view().addSubview(source.viewPointer());
  source.updateLayout(Rect::make(0, 0, 393, 852));
  struct Case {
    const char* mode;
    double top;
  };
  // A tag of its own for each view keeps the entries in layoutEdges apart.
  int tag = 10;
  for (const auto& c : std::vector<Case>{{"maximum", 47}, {"additive", 57}, {"off", 10}}) {
    SCOPED_TRACE(c.mode);
    InsetEdgesView& edges = make<InsetEdgesView>(tag, {{"mode", "margin"},
                                                       {"edges", {{"top", c.mode}, {"bottom", "off"}, {"left", "off"}, {"right", "off"}}},
                                                       {"marginTop", 10}});
    source.view().addSubview(edges.viewPointer());
    EXPECT_EQ(edgesOf(tag).margin, (EdgeInsets{c.top, 0, 0, 0}));
    // In margin mode the inset goes to the margin alone; landing in the padding as well would
    // count it twice.
    EXPECT_EQ(edgesOf(tag).padding, EdgeInsets{});
    ++tag;
  }
  // Without a mode the insets go to the padding. The vertical 8 applies to both edges: the top is
  // off and keeps 8, the bottom adds the inset and gets 34 + 8 = 42.
  InsetEdgesView& padded = make<InsetEdgesView>(20, {{"edges", {{"top", "off"}, {"bottom", "additive"}, {"left", "off"}, {"right", "off"}}},
                                                     {"paddingVertical", 8}});
  source.view().addSubview(padded.viewPointer());
  EXPECT_EQ(edgesOf(20).padding, (EdgeInsets{8, 0, 34 + 8, 0}));

  // The source's insets move: its edges views follow.
  window_->setSafeAreaInsets({47, 0, 20, 0});
  environment().notificationCenter.post("UIKeyboardDidHideNotification", Value());
  // The new bottom inset of 20 plus the own 8. The edges view got no update or layout call itself;
  // the change reached it through the source.
  EXPECT_EQ(edgesOf(20).padding.bottom, 28);
}

TEST_F(InsetsTest, ChecksThatAnEdgesViewOutsideAnySourceUsesItsOwnSafeArea) {
  InsetEdgesView& edges = make<InsetEdgesView>(10, {{"edges", {{"top", "additive"}, {"bottom", "additive"}, {"left", "off"}, {"right", "off"}}}});
  // With no source to ask, the view's own frame decides which insets it touches, so it is laid out
  // over the whole window before it is attached.
  edges.updateLayout(Rect::make(0, 0, 393, 852));
  root_->view().addSubview(edges.viewPointer());
  EXPECT_EQ(edgesOf(10).padding, (EdgeInsets{59, 0, 34, 0}));
}

// Here the edges are switched on by booleans instead of modes. Top is not listed and stays 0, and
// the enabled bottom adds its padding: 34 + 6 = 40.
TEST_F(InsetsTest, ChecksThatAScreenGivesItsInsetsOnTheEnabledEdgesOnly) {
  PageStackView& stack = makeStack();
  PageView& screen = makeScreen(2);
  mount(stack, screen, 0);
  settle();
  PageInsetEdgesView& edges = make<PageInsetEdgesView>(10, {{"edges", {{"bottom", true}}}, {"paddingBottom", 6}});
  screen.view().addSubview(edges.viewPointer());
  EXPECT_EQ(edgesOf(10).padding, (EdgeInsets{0, 0, 34 + 6, 0}));
  // Recycling must drop the applied insets, or the next use of the view would start with those of
  // the old screen.
  edges.prepareForRecycle();
  EXPECT_EQ(edges.appliedInsets(), EdgeInsets{});
}

// A header whose translucent bar the screen's content lies under.
class TranslucentHeader : public ComponentView, public HeaderConfiguration {
 public:
  TranslucentHeader(ComponentContext& context, int tag)
      : ComponentView(context, tag), view_(std::make_shared<UIView>()) {}
  UIView& view() override { return *view_; }
  // Without a large title the bar keeps the plain kHeight that the test adds to the top inset.
  bool largeTitle() const override { return false; }
  bool translucent() const override { return true; }

 private:
  std::shared_ptr<UIView> view_;
};

// Compares two readings of one screen: the edges view follows where the screen's content is laid
// out, while the source measures its own frame. Toggling the bar must update both.
TEST_F(InsetsTest, ChecksThatTheNavigationBarCountsInAScreensInsetsWhereItCoversTheContent) {
  PageStackView& stack = makeStack();
  PageView& screen = makeScreen(2);
  mount(stack, screen, 0);
  settle();
  PageInsetEdgesView& edges = make<PageInsetEdgesView>(10, {{"edges", {{"top", true}, {"bottom", true}}}});
  screen.view().addSubview(edges.viewPointer());
  InsetSourceView& source = make<InsetSourceView>(11);
  screen.view().addSubview(source.viewPointer());
  source.updateLayout(Rect::make(0, 0, 393, 852));
  // The lower edge of the bar: the window's top inset of 59 plus the bar's height.
  const double underBar = 59 + UINavigationBar::kHeight;
  EXPECT_EQ(edgesOf(10).padding, (EdgeInsets{0, 0, 34, 0})) << "the content is laid out below the opaque bar";
  ASSERT_EQ(insetsEvents().size(), 1u);
  EXPECT_EQ(insetsEvents()[0]["insets"]["top"], underBar) << "a view placed under the bar";

  // No layout pass of the source and no keyboard: the bar alone moves the insets.
  stack.navigationController().setNavigationBarHidden(true, false);
  // With the bar gone the content reaches the top of the window, so the 59 points now count for
  // it.
  EXPECT_EQ(edgesOf(10).padding, (EdgeInsets{59, 0, 34, 0}));
  ASSERT_EQ(insetsEvents().size(), 2u);
  EXPECT_EQ(insetsEvents()[1]["insets"]["top"], 59.0);
  stack.navigationController().setNavigationBarHidden(false, false);
  EXPECT_EQ(edgesOf(10).padding.top, 0);
  EXPECT_EQ(insetsEvents().size(), 3u);

  // Moved below the bar: the frame changed, the insets no longer reach it.
  source.updateLayout(Rect::make(0, underBar, 393, 852 - underBar));
  // The height shrinks by as much as the origin moves, so the view still ends at 852 and keeps its
  // bottom inset of 34 while the top drops to 0.
  ASSERT_EQ(insetsEvents().size(), 4u);
  EXPECT_EQ(insetsEvents()[3]["insets"], (Value{{"top", 0.0}, {"right", 0.0}, {"bottom", 34.0}, {"left", 0.0}}));
}

TEST_F(InsetsTest, ChecksThatAScreenUnderATranslucentBarGetsTheBarInItsTopInset) {
  PageStackView& stack = makeStack();
  PageView& screen = makeScreen(2);
  TranslucentHeader& header = make<TranslucentHeader>(3);
  // The header joins the screen before the screen joins the stack, so the bar's translucency is
  // known when the screen is first shown.
  mount(screen, header, 0);
  mount(stack, screen, 0);
  settle();
  PageInsetEdgesView& edges = make<PageInsetEdgesView>(10, {{"edges", {{"top", true}}}});
  screen.view().addSubview(edges.viewPointer());
  // Content under a translucent bar starts at the top of the window, so it needs the full 59 plus
  // the bar's height, where an opaque bar gives 0.
  EXPECT_EQ(edgesOf(10).padding.top, 59 + UINavigationBar::kHeight);
}

TEST_F(InsetsTest, ChecksThatATabGivesItsInsetsAboveTheTabBarAndHearsItHide) {
  auto& host = make<TabBarHostView>(50);
  host.updateLayout(root_->view().bounds());
  root_->view().addSubview(host.viewPointer());
  auto& tab = make<TabPageView>(51, {{"screenKey", "a"}});
  mount(host, tab, 0);
  settle();
  PageInsetEdgesView& edges = make<PageInsetEdgesView>(10, {{"edges", {{"top", true}, {"bottom", true}}}});
  tab.view().addSubview(edges.viewPointer());
  // The tab bar's height comes on top of the bottom inset of 34, and no navigation bar is involved
  // yet, so the top is the plain 59.
  EXPECT_EQ(edgesOf(10).padding, (EdgeInsets{59, 0, UITabBar::kHeight + 34, 0}));

  // The tab bar hides: the tab tells its edges views.
  host.updateProps({{"tabBarHidden", true}});
  settle();
  // Only the tab bar's share of the bottom goes; the window's own 34 remains.
  EXPECT_EQ(edgesOf(10).padding, (EdgeInsets{59, 0, 34, 0}));

  // A screen in a stack inside the tab.
  host.updateProps({{"tabBarHidden", false}});
  auto& stack = make<PageStackView>(60);
  stack.updateLayout(root_->view().bounds());
  mount(tab, stack, 0);
  PageView& screen = makeScreen(61);
  mount(stack, screen, 0);
  settle();
  // A second edges view under its own tag, attached to the inner screen, so its insets come from
  // that screen and must still include the tab bar outside the stack.
  PageInsetEdgesView& inner = make<PageInsetEdgesView>(12, {{"edges", {{"top", true}, {"bottom", true}}}});
  screen.view().addSubview(inner.viewPointer());
  EXPECT_EQ(edgesOf(12).padding, (EdgeInsets{0, 0, UITabBar::kHeight + 34, 0}))
      << "laid out below the opaque navigation bar, above the tab bar";
}

TEST_F(InsetsTest, ChecksTheInitialWindowMetrics) {
  // The module gets a function instead of a window, so a missing window is an ordinary case that
  // the function can report.
  InsetMetricsModule withWindow([this] { return window_; });
  EXPECT_EQ(withWindow.constants(),
            (Value{{"initialWindowMetrics",
                    {{"insets", {{"top", 59.0}, {"right", 0.0}, {"bottom", 34.0}, {"left", 0.0}}},
                     {"frame", {{"x", 0.0}, {"y", 0.0}, {"width", 393.0}, {"height", 852.0}}}}}}));
  InsetMetricsModule withoutWindow([] { return std::shared_ptr<UIWindow>(); });
  // Without a window the key is still present but null, which script can tell apart from real
  // insets of zero.
  EXPECT_EQ(withoutWindow.constants(), (Value{{"initialWindowMetrics", nullptr}}));
}

}  // namespace
}  // namespace zol::testing
