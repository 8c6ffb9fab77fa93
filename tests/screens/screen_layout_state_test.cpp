// The layout state screens commit after each layout pass: their size and the height
// of the header their content is laid out below.

#include "screens/header_configuration.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// A stand-in for the header configuration component.
class FakeHeaderView : public ComponentView, public HeaderConfiguration {
 public:
  // The two flags are fixed for the life of the header, so a test must choose them before mounting
  // it. The view is an empty one that exists only to be mounted.
  FakeHeaderView(ComponentContext& context, int tag, bool largeTitle, bool translucent)
      : ComponentView(context, tag), view_(std::make_shared<UIView>()), largeTitle_(largeTitle), translucent_(translucent) {}
  UIView& view() override { return *view_; }
  bool largeTitle() const override { return largeTitle_; }
  bool translucent() const override { return translucent_; }

 private:
  std::shared_ptr<UIView> view_;
  bool largeTitle_;
  bool translucent_;
};

// Reads the layout states the context has recorded for a screen. Commits pile up during mounting
// and transitions, so tests look at the last one or at how the count grows.
class ScreenLayoutStateTest : public ScreensTest {
 protected:
  // Root screen 2 and screen 3 on top of it (pushed unless `props` say otherwise).
  PageStackView& stackWithTwoScreens(Value props = Value::object()) {
    PageStackView& stack = makeStack();
    mount(stack, makeScreen(2), 0);
    // The root settles first, so that screen 3 arrives as a transition of its own on a stack
    // already at rest.
    settle();
    mount(stack, makeScreen(3, std::move(props)), 1);
    settle();
    return stack;
  }
  // Returns copies in the order they were committed, so back() is the newest state and size() the
  // number of commits so far.
  std::vector<RecordedLayoutState> statesOf(int tag) const {
    std::vector<RecordedLayoutState> states;
    for (const auto& entry : context_->layoutStates)
      if (entry.tag == tag) states.push_back(entry);
    return states;
  }
  PageView& screen(int tag) { return *static_cast<PageView*>(context_->components.at(tag)); }
};

TEST_F(ScreenLayoutStateTest, ChecksThatAPushedScreenIsLaidOutBelowTheVisibleNavigationBar) {
  PageStackView& stack = stackWithTwoScreens();
  UINavigationBar& bar = stack.navigationController().navigationBar();
  ASSERT_FALSE(bar.isHidden());
  // The bottom edge and not just the height: the bar starts below the top of the screen, and
  // content has to clear both.
  double barBottom = bar.frame().origin.y + bar.frame().size.height;
  EXPECT_GT(barBottom, 59);  // below the status bar area
  auto states = statesOf(3);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().state.contentOffset, (Point{0, barBottom}));
  EXPECT_EQ(states.back().state.frameSize, screen(3).view().bounds().size);
  // Asynchronous is the mode for a screen that does not ask for synchronous updates.
  EXPECT_EQ(states.back().commit, LayoutStateCommit::Asynchronous);
}

TEST_F(ScreenLayoutStateTest, ChecksThatAScreenCommitsAgainOnlyWhenItsStateChanged) {
  PageStackView& stack = stackWithTwoScreens();
  // Taken as a baseline, because the push has already caused an unspecified number of commits.
  std::size_t committed = statesOf(3).size();
  stack.navigationController().view().setNeedsLayout();
  // Both views are asked to lay out again with nothing changed, so the same state comes out and
  // must not be committed twice.
  stack.view().setNeedsLayout();
  EXPECT_EQ(statesOf(3).size(), committed);
  stack.navigationController().setNavigationBarHidden(true, false);
  // Hiding the bar moves the offset from its bottom edge to 0. That is one change and must give
  // exactly one commit, with no settling needed.
  ASSERT_EQ(statesOf(3).size(), committed + 1);
  EXPECT_EQ(statesOf(3).back().state.contentOffset, (Point{0, 0}));
}

TEST_F(ScreenLayoutStateTest, ChecksThatTheSynchronousFlagCommitsImmediately) {
  stackWithTwoScreens(screenProps({{"synchronousShadowStateUpdatesEnabled", true}}));
  auto states = statesOf(3);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().commit, LayoutStateCommit::Immediate);
}

TEST_F(ScreenLayoutStateTest, ChecksThatANativeModalHasNoHeaderOffset) {
  stackWithTwoScreens(screenProps({{"stackPresentation", "fullScreenModal"}}));
  // Guards the premise: for a screen that was merely pushed, the zero offset below would mean
  // something else.
  ASSERT_TRUE(screen(3).controller()->isNativeModal());
  auto states = statesOf(3);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().state.contentOffset, (Point{0, 0}));
  EXPECT_EQ(states.back().state.frameSize, screen(3).view().bounds().size);
}

TEST_F(ScreenLayoutStateTest, ChecksThatAScreenOutsideAStackCommitsNothing) {
  PageView& alone = makeScreen(5);
  // The screen gets a real size, so it is the lack of a stack that keeps it from committing.
  alone.updateLayout(Rect::make(0, 0, 393, 852));
  EXPECT_TRUE(statesOf(5).empty());
}

struct HeaderCase {
  const char* name;
  bool largeTitle;
  bool translucent;
  bool offsetByHeader;
};

class HeaderOffsetTest : public ScreenLayoutStateTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderOffsetTest, ChecksThatOnlyAnOpaqueStandardHeaderOffsetsTheContent) {
  PageStackView& stack = makeStack();
  mount(stack, makeScreen(2), 0);
  settle();
  PageView& top = makeScreen(3);
  auto header = std::make_unique<FakeHeaderView>(*context_, 4, GetParam().largeTitle, GetParam().translucent);
  // The header goes into the screen before the screen goes onto the stack, so the first layout
  // there already knows about it.
  mount(top, *header, 0);
  components_.push_back(std::move(header));
  mount(stack, top, 1);
  settle();
  auto states = statesOf(3);
  ASSERT_FALSE(states.empty());
  double expected = GetParam().offsetByHeader ? top.controller()->headerHeight() : 0;
  // Needed for the zero rows to prove anything: with a header of height 0, an offset that ignored
  // both flags would pass them all.
  EXPECT_GT(top.controller()->headerHeight(), 0);
  EXPECT_EQ(states.back().state.contentOffset.y, expected);
}

// Either flag alone is enough to drop the offset. Only the row with both false has its content
// moved down by the header height.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderOffsetTest,
                         ::testing::Values(HeaderCase{"standard", false, false, true},
                                           HeaderCase{"largeTitle", true, false, false},
                                           HeaderCase{"translucent", false, true, false},
                                           HeaderCase{"both", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::testing
