// Tabs on the UIKit model: requests against the selection state, the user's taps
// (prevented, repeated with a nested stack or a scroll view) and the tab bar items.

#include <gtest/gtest.h>

#include "platform/uikit/ui_table_view.h"
#include "screens/nav_stack_controller.h"
#include "screens/tab_bar_host_view.h"
#include "screens/tab_host_controller.h"
#include "screens/tab_page_controller.h"
#include "screens/tab_page_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

constexpr int kHost = 50;

class TabsTest : public ScreensTest {
 protected:
  TabBarHostView& makeHost(Value props = Value::object()) {
    auto& host = makeComponent<TabBarHostView>(kHost, std::move(props));
    host.updateLayout(root_->view().bounds());
    root_->view().addSubview(host.viewPointer());
    drain();
    return host;
  }
  TabPageView& addTab(TabBarHostView& host, int tag, std::string key, std::size_t index, Value props = Value::object()) {
    props["screenKey"] = key;
    auto& tab = makeComponent<TabPageView>(tag, std::move(props));
    mount(host, tab, index);
    return tab;
  }
  // Three tabs "a", "b", "c" (tags 51 to 53), mounted in one transaction.
  TabBarHostView& hostWithTabs(Value hostProps = Value::object()) {
    auto& host = makeHost(std::move(hostProps));
    addTab(host, 51, "a", 0);
    addTab(host, 52, "b", 1);
    addTab(host, 53, "c", 2);
    settle();
    return host;
  }
  void request(TabBarHostView& host, const std::string& key, int base) {
    Value props = host.props();
    props["navStateRequest"] = Value{{"selectedScreenKey", key}, {"baseProvenance", base}};
    host.updateProps(props);
    settle();
  }
  // The host's events as "name {payload}".
  std::vector<std::string> hostEvents() {
    std::vector<std::string> log;
    for (const auto& event : events()) {
      if (event.tag == kHost) log.push_back(event.handler + " " + event.payload.dump());
    }
    clearEvents();
    return log;
  }
  static std::string selected(const std::string& key, int provenance, const std::string& origin, bool repeated = false,
                              bool effect = false) {
    return "onTabSelected " + Value{{"selectedScreenKey", key}, {"provenance", provenance}, {"isRepeated", repeated},
                                    {"hasTriggeredSpecialEffect", effect}, {"actionOrigin", origin}}
                                  .dump();
  }
  static std::string rejected(const std::string& key, int provenance, const std::string& rejectedKey, int base,
                              const std::string& reason) {
    return "onTabSelectionRejected " + Value{{"selectedScreenKey", key}, {"provenance", provenance},
                                             {"rejectedScreenKey", rejectedKey}, {"rejectedBaseProvenance", base},
                                             {"rejectionReason", reason}}
                                           .dump();
  }
};

TEST_F(TabsTest, checksTheFirstRequestIsAcceptedForTheTabAlreadyShown) {
  auto& host = hostWithTabs();
  ASSERT_EQ(host.controller().selectedIndex(), 0) << "UIKit shows the first tab by itself";
  hostEvents();
  request(host, "a", 0);
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("a", 0, "programmatic-js")}));
  EXPECT_FALSE(host.controller().lastNativeState()) << "the very first state is no native state";
}

struct StaleCase {
  bool rejectStale;
  int base;
  bool applied;
};

class StaleRequestTest : public TabsTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleRequestTest, checksARequestOlderThanTheLastNativeStateIsRejectedOnlyWhenAsked) {
  auto& host = hostWithTabs(Value{{"rejectStaleNavStateUpdates", GetParam().rejectStale}});
  request(host, "a", 0);
  ASSERT_TRUE(host.controller().tapTabBarItem(1));
  ASSERT_EQ(hostEvents().back(), selected("b", 1, "user"));
  request(host, "c", GetParam().base);
  if (GetParam().applied) {
    EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("c", 2, "programmatic-js")}));
    EXPECT_EQ(host.controller().selectedIndex(), 2);
  } else {
    EXPECT_EQ(hostEvents(), (std::vector<std::string>{rejected("b", 1, "c", GetParam().base, "stale")}));
    EXPECT_EQ(host.controller().selectedIndex(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleRequestTest,
                         ::testing::Values(StaleCase{true, 0, false}, StaleCase{false, 0, true}, StaleCase{true, 1, true},
                                           StaleCase{false, 1, true}));

TEST_F(TabsTest, checksRepeatedUnknownAndEmptyRequestsLeaveTheStateAlone) {
  auto& host = hostWithTabs();
  request(host, "b", 0);
  hostEvents();
  request(host, "x", 0);
  request(host, "", 0);
  EXPECT_TRUE(hostEvents().empty()) << "no tab has the key: nothing happens";
  request(host, "b", 1);
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{rejected("b", 0, "b", 1, "repeated")}));
  EXPECT_EQ(host.controller().state()->provenance, 0);
}

TEST_F(TabsTest, checksARequestWaitsForTheFirstTabs) {
  auto& host = makeHost(Value{{"navStateRequest", Value{{"selectedScreenKey", "b"}, {"baseProvenance", 0}}}});
  settle();
  EXPECT_TRUE(hostEvents().empty());
  addTab(host, 51, "a", 0);
  addTab(host, 52, "b", 1);
  settle();
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("b", 0, "programmatic-js")}));
  EXPECT_EQ(host.controller().selectedIndex(), 1);
}

TEST_F(TabsTest, checksAPreventedTabRefusesTheTapAndKeepsTheSelection) {
  auto& host = makeHost();
  addTab(host, 51, "a", 0);
  addTab(host, 52, "locked", 1, Value{{"preventNativeSelection", true}});
  settle();
  request(host, "a", 0);
  hostEvents();
  host.controller().tapTabBarItem(1);
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{
                              "onTabSelectionPrevented " +
                              Value{{"selectedScreenKey", "a"}, {"provenance", 0}, {"preventedScreenKey", "locked"}}.dump()}));
  EXPECT_EQ(host.controller().selectedIndex(), 0);
}

TEST_F(TabsTest, checksARepeatedTapPopsTheNestedStackThenFindsNothingToDo) {
  auto& host = makeHost();
  auto& tab = addTab(host, 51, "a", 0);
  addTab(host, 52, "b", 1);
  settle();
  auto& stack = makeComponent<PageStackView>(60);
  stack.updateLayout(root_->view().bounds());
  mount(tab, stack, 0);
  for (int i = 0; i < 3; ++i) mount(stack, makeScreen(61 + i), static_cast<std::size_t>(i));
  settle();
  ASSERT_EQ(stack.navigationController().viewControllers().size(), 3u);
  request(host, "a", 0);
  hostEvents();

  host.controller().tapTabBarItem(0);
  settle();
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("a", 1, "user", true, true)}));
  EXPECT_EQ(stack.navigationController().viewControllers().size(), 1u);

  host.controller().tapTabBarItem(0);
  settle();
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("a", 2, "user", true, false)}))
      << "at the root without a scroll view away from the top nothing happens, yet the provenance grows";
}

TEST_F(TabsTest, checksScrollToTopWhenPoppingIsTurnedOff) {
  auto& host = makeHost();
  auto& tab = addTab(host, 51, "a", 0, Value{{"specialEffects", Value{{"repeatedTabSelection", Value{{"popToRoot", false}, {"scrollToTop", true}}}}}});
  settle();
  auto scroll = std::make_shared<UIScrollView>();
  scroll->setContentInset(EdgeInsets{103, 0, 83, 0});
  scroll->setContentOffset(Point{0, 400}, false);
  tab.view().addSubview(scroll);
  request(host, "a", 0);
  hostEvents();
  host.controller().tapTabBarItem(0);
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("a", 1, "user", true, true)}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, -103}));
  EXPECT_GT(scroll->lastOffsetAnimationSeconds(), 0);
}

TEST_F(TabsTest, checksBarItemsTakeSystemTitlesBadgesAndIconKinds) {
  auto& host = makeHost(Value{{"tabBarTintColor", "#00ff00"}});
  auto& search = addTab(host, 51, "s", 0, Value{{"systemItem", "search"}, {"isTitleUndefined", true}, {"badgeValue", ""}});
  auto& titled = addTab(host, 52, "t", 1, Value{{"isTitleUndefined", false}, {"title", "Mail"}, {"badgeValue", "4"},
                                               {"iconType", "template"}, {"iconImageSource", Value{{"uri", "data:image/png;base64,AAAA"}}},
                                               {"tabBarItemTestID", "mail-tab"}});
  auto& original = addTab(host, 53, "o", 2, Value{{"iconType", "image"}, {"iconImageSource", Value{{"uri", "data:image/png;base64,AAAA"}}}});
  settle();
  UITabBarItem& searchItem = search.controller()->tabBarItem();
  EXPECT_EQ(searchItem.title, "Search");
  EXPECT_FALSE(searchItem.badgeValue) << "an empty badge shows none";
  ASSERT_TRUE(searchItem.image);
  EXPECT_EQ(searchItem.image->origin, UIImage::Origin::SystemSymbol);
  UITabBarItem& mail = titled.controller()->tabBarItem();
  EXPECT_EQ(mail.title, "Mail");
  EXPECT_EQ(mail.badgeValue, std::optional<std::string>("4"));
  EXPECT_EQ(mail.accessibilityIdentifier, "mail-tab");
  ASSERT_TRUE(mail.image);
  EXPECT_EQ(mail.image->renderingMode, UIImageRenderingMode::AlwaysTemplate) << "takes the bar's tint";
  ASSERT_TRUE(original.controller()->tabBarItem().image);
  EXPECT_EQ(original.controller()->tabBarItem().image->renderingMode, UIImageRenderingMode::AlwaysOriginal);
  EXPECT_EQ(host.controller().tabBar().tintColor, (UIColor{0, 1, 0, 1}));
}

}  // namespace
}  // namespace zol::testing
