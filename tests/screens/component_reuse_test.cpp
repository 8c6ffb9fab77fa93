// Stacks and overlays that the view layer recycles, and containers it deletes: driven
// through the view layer's own mounting, so deletion and reuse happen in its order.

#include <algorithm>

#include "platform/script/class_registry.h"
#include "platform/script/mounting_manager.h"
#include "platform/testing/control_harness.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_container_view.h"
#include "screens/page_controller.h"
#include "screens/screens_control.h"
#include "screens/window_overlay_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

constexpr int kRootTag = 100;

class ComponentReuseTest : public ScreensTest {
 protected:
  ComponentReuseTest() {
    ComponentView& root = mounting_.createRoot(kRootTag);
    root.updateLayout(root_->view().bounds());
    root_->view().addSubview(root.viewPointer());
  }

  // One transaction of the view layer, then the main-queue work it queued.
  template <typename... Operations>
  void apply(Operations... operations) {
    MountingTransaction transaction;
    (transaction.push_back(std::move(operations)), ...);
    commit(std::move(transaction));
  }
  void commit(MountingTransaction transaction) {
    mounting_.apply(std::move(transaction));
    drain();
  }
  void create(int tag, const char* component, Value props = Value::object()) {
    apply(mounting::CreateView{tag, component, std::move(props)});
  }
  // A stack under the root, filling it, with screens (activity state 2 unless given).
  void createStack(int tag, Value props, std::vector<std::pair<int, Value>> screens) {
    create(tag, "PageStackView", std::move(props));
    std::vector<int> tags;
    for (auto& [screenTag, screenProps] : screens) {
      if (!screenProps.contains("activityState")) screenProps["activityState"] = 2;
      create(screenTag, "PageView", screenProps);
      tags.push_back(screenTag);
    }
    apply(mounting::SetFrame{tag, root_->view().bounds()}, mounting::SetChildren{tag, tags},
           mounting::SetChildren{kRootTag, withChild(tag)});
  }
  // The root's children with `tag` added last.
  std::vector<int> withChild(int tag) {
    auto children = mounting_.childTags(kRootTag);
    children.push_back(tag);
    return children;
  }
  // The script application removes `tag` from the root and deletes it with `children`.
  void removeFromRoot(int tag, std::vector<int> children) {
    auto remaining = mounting_.childTags(kRootTag);
    remaining.erase(std::remove(remaining.begin(), remaining.end(), tag), remaining.end());
    MountingTransaction transaction;
    transaction.push_back(mounting::SetChildren{kRootTag, remaining});
    transaction.push_back(mounting::DeleteView{tag});
    for (int child : children) transaction.push_back(mounting::DeleteView{child});
    commit(std::move(transaction));
  }

  PageStackView& stack(int tag) { return *static_cast<PageStackView*>(mounting_.componentForTag(tag)); }
  PageView& page(int tag) { return *static_cast<PageView*>(mounting_.componentForTag(tag)); }
  std::vector<std::string> eventsOf(int tag) const {
    std::vector<std::string> names;
    for (const auto& event : events()) {
      if (event.tag == tag) names.push_back(event.handler);
    }
    return names;
  }

  MountingManager mounting_{*context_, [](const std::string& name) -> MountingManager::ComponentLookup {
                              const ViewClass* viewClass = ClassRegistry::shared().viewClass(name);
                              return {viewClass, viewClass != nullptr};
                            }};
};

struct ReattachmentCase {
  const char* property;
  const char* presentation;
};

class ReattachmentAfterReuseTest : public ComponentReuseTest, public ::testing::WithParamInterface<ReattachmentCase> {};

TEST_P(ReattachmentAfterReuseTest, ChecksThatARecycledStackStartsFromTheDefaultAndKeepsDismissedScreensAway) {
  const auto& c = GetParam();
  createStack(1, Value{{c.property, false}}, {{2, Value::object()}});
  settle();
  removeFromRoot(1, {2});
  ASSERT_EQ(mounting_.recyclePoolSize(ClassRegistry::shared().viewClass("PageStackView")), 1u);

  createStack(10, Value::object(), {{11, Value::object()}, {12, Value{{"stackPresentation", c.presentation}}}});
  settle();
  ASSERT_TRUE(tapBack(*window_).has_value());
  settle();
  ASSERT_TRUE(page(12).controller()->isRemovedFromParent());
  stack(10).reconcile();
  settle();
  EXPECT_EQ(stack(10).navigationController().viewControllers().size(), 1u);
  EXPECT_EQ(stack(10).navigationController().presentedViewController(), nullptr);
  EXPECT_EQ(window_->topPresentedViewController(), root_.get()) << "the dismissed screen did not come back";
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ReattachmentAfterReuseTest,
    ::testing::Values(ReattachmentCase{"iosPreventReattachmentOfDismissedScreens", "push"},
                      ReattachmentCase{"iosPreventReattachmentOfDismissedModals", "modal"}),
    [](const auto& info) { return std::string(info.param.presentation); });

TEST_F(ComponentReuseTest, ChecksThatAPresentationRunningWhenItsStackIsDeletedIsDismissedAndNeverReportsToTheNextUse) {
  createStack(1, Value::object(), {{2, Value::object()}});
  settle();
  apply(mounting::CreateView{3, "PageView", Value{{"activityState", 2}, {"stackPresentation", "fullScreenModal"}}},
         mounting::SetChildren{1, {2, 3}});
  stepFrames(0.1);
  std::shared_ptr<PageController> modal = page(3).controllerPointer();
  ASSERT_TRUE(modal->isBeingPresented());

  removeFromRoot(1, {2, 3});
  createStack(10, Value::object(), {});
  settle();
  EXPECT_EQ(modal->presentingViewController(), nullptr) << "dismissed once shown";
  EXPECT_EQ(window_->topPresentedViewController(), root_.get());
  EXPECT_TRUE(eventsOf(10).empty()) << "nothing of the earlier use reports under the new tag";
  EXPECT_TRUE(stack(10).presentedModals().empty());
  EXPECT_FALSE(stack(10).isUpdatingModals());

  // The new use works: its own screens are shown and its modal changes apply.
  apply(mounting::CreateView{11, "PageView", Value{{"activityState", 2}}},
         mounting::CreateView{12, "PageView", Value{{"activityState", 2}, {"stackPresentation", "modal"}}},
         mounting::SetChildren{10, {11, 12}});
  settle();
  EXPECT_EQ(stack(10).navigationController().topViewController(), page(11).controller());
  EXPECT_EQ(stack(10).presentedModals().size(), 1u);
  EXPECT_FALSE(stack(10).isUpdatingModals());
}

TEST_F(ComponentReuseTest, ChecksThatAPopPreventedWhenItsStackIsDeletedEndsWithoutReportingToTheNextUse) {
  createStack(1, Value::object(), {{2, Value::object()}, {3, Value{{"preventNativeDismiss", true}}}});
  settle();
  std::shared_ptr<PageController> leaving = page(3).controllerPointer();
  ASSERT_TRUE(tapBack(*window_).has_value());
  drain();
  ASSERT_NE(leaving->transitionCoordinator(), nullptr) << "the pop waits for its cancel";

  removeFromRoot(1, {2, 3});
  createStack(10, Value::object(), {{11, Value::object()}, {12, Value{{"preventNativeDismiss", true}}}});
  settle();
  EXPECT_EQ(leaving->transitionCoordinator(), nullptr) << "the earlier use's pop was cancelled";

  clearEvents();
  ASSERT_TRUE(tapBack(*window_).has_value());
  settle();
  auto heard = eventsOf(12);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "onNativeDismissCancelled"), 1) << "pops are prevented again";
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "onDismissed"), 0);
  EXPECT_EQ(stack(10).navigationController().topViewController(), page(12).controller());
}

TEST_F(ComponentReuseTest, ChecksThatARecycledOverlayStartsFromTheDefaults) {
  create(1, "WindowOverlayView", Value{{"accessibilityContainerViewIsModal", false}});
  apply(mounting::SetChildren{kRootTag, withChild(1)});
  auto* first = static_cast<WindowOverlayView*>(mounting_.componentForTag(1));
  ASSERT_FALSE(first->overlayLayer().accessibilityViewIsModal());
  removeFromRoot(1, {});

  create(10, "WindowOverlayView");
  auto* reused = static_cast<WindowOverlayView*>(mounting_.componentForTag(10));
  ASSERT_EQ(reused, first) << "the view layer recycled it";
  EXPECT_TRUE(reused->overlayLayer().accessibilityViewIsModal());
  EXPECT_EQ(reused->overlayLayer().superview(), nullptr) << "not shown before it is mounted";
}

TEST_F(ComponentReuseTest, ChecksThatADeletedContainerLeavesItsParentAndTheWindowTraitsToTheScreensLeft) {
  createStack(1, Value::object(), {{2, Value{{"statusBarStyle", "light"}, {"screenOrientation", "landscape"}}}});
  create(5, "PageContainerView");
  create(6, "PageView", Value{{"activityState", 2}, {"statusBarStyle", "dark"}, {"screenOrientation", "portrait_up"}});
  apply(mounting::SetFrame{5, root_->view().bounds()}, mounting::SetChildren{5, {6}},
         mounting::SetChildren{kRootTag, withChild(5)});
  settle();
  UIViewController* containerController = &static_cast<PageContainerView*>(mounting_.componentForTag(5))->containerController();
  ASSERT_EQ(root_->childViewControllers().back().get(), containerController);
  ASSERT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::DarkContent);
  ASSERT_EQ(window_->interfaceOrientation(), UIInterfaceOrientation::Portrait);

  removeFromRoot(5, {6});
  settle();
  for (const auto& child : root_->childViewControllers()) EXPECT_NE(child.get(), containerController);
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::LightContent);
  EXPECT_EQ(window_->supportedInterfaceOrientations(), kUIInterfaceOrientationMaskLandscape)
      << "the stack's screen decides again";
  ControlHarness control(environment(), window_, [this] { drain(); });
  auto rotate = [&](const char* orientation) {
    auto answer = control.send({{"cmd", "rotate"}, {"orientation", orientation}});
    return answer ? (*answer)["interfaceOrientation"].get<std::string>() : answer.error().message;
  };
  EXPECT_EQ(rotate("landscapeRight"), "landscapeRight");
  EXPECT_EQ(rotate("portrait"), "landscapeRight");
}

}  // namespace
}  // namespace zol::testing
