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
