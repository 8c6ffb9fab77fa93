// Activity-state containers and the full-window overlay.

#include "platform/uikit/ui_navigation_controller.h"
#include "screens/page_container_view.h"
#include "screens/page_controller.h"
#include "screens/window_overlay_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

using Log = std::vector<std::string>;

// Fixture for the container and overlay tests. Each container it makes is registered by tag in the
// context and mounted in the root view, and the tests then mount screens in it, change their props
// and drain the queue before they look at the result.
class ContainerTest : public ScreensTest {
 protected:
  template <typename Container>
  Container& makeContainer(int tag) {
    // The raw pointer is taken before the move into components_, which owns the container from
    // then on. The returned reference stays good when that vector grows, because only the
    // unique_ptr moves, not the container.
    auto container = std::make_unique<Container>(*context_, tag);
    auto* raw = container.get();
    context_->components[tag] = raw;
    container->updateLayout(root_->view().bounds());
    root_->view().addSubview(container->viewPointer());
    components_.push_back(std::move(container));
    return *raw;
  }
  // The cast is unchecked, so the tag must belong to a PageView; a tag that is not registered
  // makes at() throw.
  PageView& screen(int tag) { return *static_cast<PageView*>(context_->components.at(tag)); }
};

TEST_F(ContainerTest, ChecksThatOnlyActiveScreensAreAttachedAndSwitchingSendsTheirEvents) {
  auto& container = makeContainer<PageContainerView>(1);
  mount(container, makeScreen(2, {{"activityState", 2}}), 0);
  mount(container, makeScreen(3, {{"activityState", 0}}), 1);
  drain();
  EXPECT_TRUE(container.isAttached(&screen(2)));
  EXPECT_FALSE(container.isAttached(&screen(3)));
  EXPECT_EQ(container.containerController().parentViewController(), root_.get());
  // Of the two flags after the progress value, the screen coming in reports c0,f1 and the one
  // going out c1,f0. Each change reports progress 0 before appear or disappear and progress 1
  // after it.
  EXPECT_EQ(eventLog(), (Log{"2:willAppear", "2:transitionProgress(0,c0,f1)", "2:appear",
                             "2:transitionProgress(1,c0,f1)"}));
  clearEvents();
  // Both props change before the one drain, so the switch is handled together. The log then has
  // the whole sequence of screen 3 before that of screen 2.
  screen(3).updateProps({{"activityState", 2}});
  screen(2).updateProps({{"activityState", 0}});
  drain();
  EXPECT_EQ(eventLog(), (Log{"3:willAppear", "3:transitionProgress(0,c0,f1)", "3:appear",
                             "3:transitionProgress(1,c0,f1)", "2:willDisappear", "2:transitionProgress(0,c1,f0)",
                             "2:disappear", "2:transitionProgress(1,c1,f0)"}));
  EXPECT_FALSE(container.isAttached(&screen(2)));
  EXPECT_EQ(screen(3).view().superview(), &container.containerController().view());
}

TEST_F(ContainerTest, ChecksThatAttachedScreensKeepTheirDeclaredOrder) {
  auto& container = makeContainer<PageContainerView>(1);
  mount(container, makeScreen(2, {{"activityState", 0}}), 0);
  mount(container, makeScreen(3, {{"activityState", 2}}), 1);
  // Screen 2 becomes active last but was mounted at index 0, so it must end up below screen 3.
  // Activity state 1 is enough to be attached.
  screen(2).updateProps({{"activityState", 1}});
  drain();
  const auto& views = container.containerController().view().subviews();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0]->tag(), 2);
  EXPECT_EQ(views[1]->tag(), 3);
}

TEST_F(ContainerTest, ChecksThatTheTopScreenOfAContainerDecidesTheStatusBar) {
  auto& container = makeContainer<PageContainerView>(1);
  // Both screens are attached here and ask for different styles; the one at the higher index wins.
  mount(container, makeScreen(2, {{"activityState", 1}, {"statusBarStyle", "dark"}}), 0);
  mount(container, makeScreen(3, {{"activityState", 2}, {"statusBarStyle", "light"}}), 1);
  drain();
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::LightContent);
}

TEST_F(ContainerTest, ChecksThatANavigationContainerShowsOnlyTheScreenOnTop) {
  auto& container = makeContainer<NavigationPageContainerView>(1);
  mount(container, makeScreen(2, {{"activityState", 2}}), 0);
  mount(container, makeScreen(3, {{"activityState", 0}}), 1);
  drain();
  auto& navigation = static_cast<UINavigationController&>(container.containerController());
  ASSERT_EQ(navigation.viewControllers().size(), 1u);
  EXPECT_EQ(navigation.topViewController(), screen(2).controller());
  EXPECT_TRUE(navigation.isNavigationBarHidden());
  // For a moment both screens are active, yet after the drain the controller still holds one
  // screen: the top one is replaced, not pushed upon.
  screen(3).updateProps({{"activityState", 2}});
  screen(2).updateProps({{"activityState", 0}});
  drain();
  ASSERT_EQ(navigation.viewControllers().size(), 1u);
  EXPECT_EQ(navigation.topViewController(), screen(3).controller());
}

TEST_F(ContainerTest, ChecksThatTheOverlayLiesAboveTheWindowAndPassesTouchesThrough) {
  auto overlay = std::make_unique<WindowOverlayView>(*context_, 5);
  PlainComponentView button(*context_, 6, "View");
  // The button covers 10 to 60 on both axes, so the point 20,20 hits it and 200,400 misses it.
  button.updateLayout(Rect::make(10, 10, 50, 50));
  overlay->mountChild(button, 0);
  overlay->updateLayout(Rect::make(0, 0, 393, 852));
  root_->view().addSubview(overlay->viewPointer());
  EXPECT_EQ(overlay->overlayLayer().superview(), window_.get());
  EXPECT_EQ(window_->subviews().back().get(), &overlay->overlayLayer());
  EXPECT_TRUE(overlay->overlayLayer().accessibilityViewIsModal());
  EXPECT_EQ(overlay->overlayLayer().hitTest({20, 20}), &button.view());
  EXPECT_EQ(overlay->overlayLayer().hitTest({200, 400}), nullptr) << "touches outside children fall through";
  overlay->updateProps({{"accessibilityContainerViewIsModal", false}});
  EXPECT_FALSE(overlay->overlayLayer().accessibilityViewIsModal());
  // Only the overlay's own view is removed; its layer, which hangs in the window, has to follow.
  overlay->view().removeFromSuperview();
  EXPECT_EQ(overlay->overlayLayer().superview(), nullptr);
}

}  // namespace
}  // namespace zol::testing
