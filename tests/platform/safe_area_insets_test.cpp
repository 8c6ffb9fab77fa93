// Safe-area insets in the UIKit model: what the window, navigation and tab bars and
// additionalSafeAreaInsets leave to a view, and when a view hears that its insets
// changed.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/ui_navigation_controller.h"
#include "platform/uikit/ui_tab_bar_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

// Counts the calls and keeps the insets it had at each.
class RecordingView : public UIView {
 public:
  using UIView::UIView;
  // Runs on each notice and stores the insets as they are at that moment, so a notice sent before
  // the new insets were in place would record the old ones.
  void safeAreaInsetsDidChange() override { heard.push_back(safeAreaInsets()); }
  std::vector<EdgeInsets> heard;
};

class SafeAreaInsetsTest : public ::testing::Test {
 protected:
  // Insets are given as top, left, bottom, right, so the window reserves 59 points at the top and
  // 34 at the bottom.
  SafeAreaInsetsTest() { window_->setSafeAreaInsets({59, 0, 34, 0}); }
  // Takes the controllers out of the window while all the fixture's members still exist.
  ~SafeAreaInsetsTest() override { window_->setRootViewController(nullptr); }

  // A controller whose view records, inside a navigation controller inside a tab bar
  // controller, as the window's root.
  std::shared_ptr<RecordingView> showNested() {
    // Set on the controller before anything is nested, so the view already records when it enters
    // the window.
    auto view = std::make_shared<RecordingView>();
    screen_->setView(view);
    navigation_ = std::make_shared<UINavigationController>();
    navigation_->setViewControllers({screen_}, false);
    tabs_ = std::make_shared<UITabBarController>();
    tabs_->setViewControllers({navigation_}, false);
    window_->setRootViewController(tabs_);
    return view;
  }

  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  std::shared_ptr<UIViewController> screen_ = std::make_shared<UIViewController>();
  std::shared_ptr<UINavigationController> navigation_;
  std::shared_ptr<UITabBarController> tabs_;
};

TEST_F(SafeAreaInsetsTest, ChecksWhatTheWindowAndTheBarsLeaveToAView) {
  auto view = showNested();
  // The navigation bar sits below the window's top inset, and the tab bar's height takes in the
  // bottom one. The next test's numbers give that height as 83, which puts the tab bar's top at
  // 852 - 83 = 769.
  const double navigationBottom = 59 + UINavigationBar::kHeight;
  const double tabBarHeight = UITabBar::kHeight + 34;
  EXPECT_EQ(view->safeAreaInsets(), (EdgeInsets{navigationBottom, 0, tabBarHeight, 0}));
  EXPECT_EQ(navigation_->view().safeAreaInsets(), (EdgeInsets{59, 0, tabBarHeight, 0}))
      << "the navigation bar covers its children, not its own view";
  // The qualified name calls UIView's version of the method, whatever UIWindow declares under that
  // name.
  EXPECT_EQ(window_->UIView::safeAreaInsets(), (EdgeInsets{59, 0, 34, 0}));

  // An inset is the part of the covered area that overlaps the subview's frame, and never more
  // than the frame holds: the 40-point view at the top gets 40, not the whole bar. The last frame
  // ends at 700 + 152 = 852, the window's bottom, and so gets the full tab bar height.
  struct Case {
    const char* name;
    Rect frame;
    EdgeInsets insets;
  };
  // Subviews of the screen's view: each edge is what reaches into its own frame.
  for (const auto& c : std::vector<Case>{
           {"under the bar, partly", Rect::make(0, 50, 100, 100), {navigationBottom - 50, 0, 0, 0}},
           {"below the bar", Rect::make(0, 200, 100, 100), {}},
           {"wholly under the bar", Rect::make(0, 0, 100, 40), {40, 0, 0, 0}},
           {"down to the tab bar", Rect::make(0, 700, 393, 152), {0, 0, tabBarHeight, 0}},
       }) {
    SCOPED_TRACE(c.name);
    auto child = std::make_shared<UIView>(c.frame);
    view->addSubview(child);
    EXPECT_EQ(child->safeAreaInsets(), c.insets);
    // Also clears the way for the next case, as the parent is shared by all of them.
    child->removeFromSuperview();
    EXPECT_EQ(child->safeAreaInsets(), EdgeInsets{}) << "outside a window";
  }

  // Added to what the window and bars already take: the top grows by 10, the left goes from 0 to
  // 5, and the bottom stays.
  screen_->setAdditionalSafeAreaInsets({10, 5, 0, 0});
  EXPECT_EQ(view->safeAreaInsets(), (EdgeInsets{navigationBottom + 10, 5, tabBarHeight, 0}));
}

TEST_F(SafeAreaInsetsTest, ChecksThatAViewHearsEveryChangeOfItsInsetsAndOnlyThose) {
  auto view = showNested();
  // Covers the top 120 points, so it meets the top insets but stays well clear of the tab bar.
  auto child = std::make_shared<RecordingView>(Rect::make(0, 0, 393, 120));
  view->addSubview(child);
  ASSERT_FALSE(view->heard.empty()) << "entering the window counts";
  // Drops what was heard while the views were being set up, so that each step below starts from
  // nothing.
  view->heard.clear();
  child->heard.clear();

  // The steps share one hierarchy and build on each other, so their order matters. Moving the
  // child down to 20 leaves 47 - 20 = 27 of the window's top inset over it; the last step adds 10
  // to the 34 left after the tab bar was hidden, giving 44.
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<EdgeInsets> view;
    std::vector<EdgeInsets> child;
  };
  for (const auto& step : std::vector<Step>{
           {"navigation bar hidden", [&] { navigation_->setNavigationBarHidden(true, false); },
            {{59, 0, 83, 0}}, {{59, 0, 0, 0}}},
           {"hidden again: nothing moved", [&] { navigation_->setNavigationBarHidden(true, false); }, {}, {}},
           {"tab bar hidden", [&] { tabs_->setTabBarHidden(true, false); }, {{59, 0, 34, 0}}, {}},
           {"window insets", [&] { window_->setSafeAreaInsets({47, 0, 34, 0}); }, {{47, 0, 34, 0}}, {{47, 0, 0, 0}}},
           {"child moved down", [&] { child->setFrame(Rect::make(0, 20, 393, 120)); }, {}, {{27, 0, 0, 0}}},
           {"additional insets", [&] { screen_->setAdditionalSafeAreaInsets({0, 0, 10, 0}); }, {{47, 0, 44, 0}}, {}},
       }) {
    SCOPED_TRACE(step.name);
    step.act();
    // Whole lists are compared, so a second notice for one change, or a notice when nothing
    // changed, fails as surely as a missing one.
    EXPECT_EQ(view->heard, step.view);
    EXPECT_EQ(child->heard, step.child);
    view->heard.clear();
    child->heard.clear();
  }
}

TEST_F(SafeAreaInsetsTest, ChecksThatTurningTheWindowMovesTheTabBarOverAView) {
  auto view = showNested();
  // Spans 300 to 400, between the bars while the window is upright. The frame stays the same when
  // the window turns, so its bottom lies 400 - 310 = 90 points past the tab bar's new top.
  auto child = std::make_shared<RecordingView>(Rect::make(0, 300, 393, 100));
  view->addSubview(child);
  EXPECT_EQ(child->safeAreaInsets(), EdgeInsets{});
  window_->setDeviceOrientation(UIInterfaceOrientation::LandscapeLeft);
  ASSERT_EQ(window_->bounds().size, (Size{852, 393}));
  // The tab bar now starts at 393 - 83 = 310, inside the child's frame.
  EXPECT_EQ(child->heard, (std::vector<EdgeInsets>{{0, 0, 90, 0}}));
}

}  // namespace
}  // namespace zol
