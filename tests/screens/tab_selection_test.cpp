// Tabs on the UIKit model: requests against the selection state, the user's taps
// (prevented, repeated with a nested stack or a scroll view), the tab bar items and
// the More list of six or more tabs on compact width.

#include <gtest/gtest.h>

#include "platform/uikit/ui_more_navigation_controller.h"
#include "platform/uikit/ui_table_view.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_content_view.h"
#include "platform/log.h"
#include "screens/tab_accessory_view.h"
#include "screens/tab_bar_host_view.h"
#include "screens/tab_host_controller.h"
#include "screens/tab_page_controller.h"
#include "screens/tab_page_view.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Exercises a tab host from two sides, requests placed in its properties and taps on the bar or
// the More list, and checks the events it answers with. An accepted selection gets a provenance
// one above the last, starting at 0, and a request carries the provenance it was based on, so the
// host can tell a late one. Events are compared as whole JSON texts. Reading them through
// hostEvents() also empties the log, which is why tests call it to drop the events of their setup.
// This tag picks the host's events out of those of other components.
constexpr int kHost = 50;

class TabsTest : public ScreensTest {
 protected:
  // The host is laid out and put in the root view while it has no tabs, so tests decide whether a
  // request or the tabs come first.
  TabBarHostView& makeHost(Value props = Value::object()) {
    auto& host = makeComponent<TabBarHostView>(kHost, std::move(props));
    host.updateLayout(root_->view().bounds());
    root_->view().addSubview(host.viewPointer());
    drain();
    return host;
  }
  TabPageView& addTab(TabBarHostView& host, int tag, std::string key, std::size_t index, Value props = Value::object()) {
    // The key overrides a screenKey already in props. There is no settle() here, so several calls
    // in a row add their tabs in one transaction.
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
    // Starting from the current properties keeps the host's other settings, such as
    // rejectStaleNavStateUpdates, when the request is replaced.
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
    // The whole log is cleared, not just the host's part, so events of nested stacks and screens
    // are lost too. A second call with nothing done between returns an empty list.
    clearEvents();
    return log;
  }
  // The defaults describe an ordinary selection; a repeated tap sets isRepeated, and also sets
  // effect when it popped or scrolled something.
  static std::string selected(const std::string& key, int provenance, const std::string& origin, bool repeated = false,
                              bool effect = false) {
    return "onTabSelected " + Value{{"selectedScreenKey", key}, {"provenance", provenance}, {"isRepeated", repeated},
                                    {"hasTriggeredSpecialEffect", effect}, {"actionOrigin", origin}}
                                  .dump();
  }
  // The first pair is the state that stays in force, the second is the refused request with the
  // base it named.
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
  // UIKit's own choice of the first tab set no state, so a request for that same tab is accepted
  // with provenance 0 instead of being rejected as repeated.
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("a", 0, "programmatic-js")}));
  EXPECT_FALSE(host.controller().lastNativeState()) << "the very first state is no native state";
}

// Each case follows the same history, "a" at provenance 0 and a tap that makes "b" 1, and then
// requests "c". Base 0 is older than the tap and base 1 is not.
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
  // The log also holds the event of the request for "a", so only the last entry is compared; the
  // call clears the rest.
  ASSERT_EQ(hostEvents().back(), selected("b", 1, "user"));
  request(host, "c", GetParam().base);
  if (GetParam().applied) {
    EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("c", 2, "programmatic-js")}));
    EXPECT_EQ(host.controller().selectedIndex(), 2);
  } else {
    // A rejection reports the state in force, "b" with provenance 1, and does not raise it. An
    // accepted request gets 2 whatever its base was.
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
  // A request for the tab already selected by an earlier state is answered with a rejection,
  // unlike an unknown key, which gets no answer. Neither raises the provenance.
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{rejected("b", 0, "b", 1, "repeated")}));
  EXPECT_EQ(host.controller().state()->provenance, 0);
}

TEST_F(TabsTest, checksARequestWaitsForTheFirstTabs) {
  // The request is there from the start, when no tab could match it. It must be kept silently and
  // applied once the tabs arrive, without first reporting "a" as selected.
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
  // The event names the selection that stays and the tab that was refused. The provenance remains
  // 0 because the state did not change.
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
  // The nested stack gets its bounds by hand, as nothing else lays it out here. Its three screens
  // are then declared together.
  stack.updateLayout(root_->view().bounds());
  mount(tab, stack, 0);
  for (int i = 0; i < 3; ++i) mount(stack, makeScreen(61 + i), static_cast<std::size_t>(i));
  settle();
  // Guards the rest of the test: with just a root screen, the first repeated tap would have
  // nothing to pop.
  ASSERT_EQ(stack.navigationController().viewControllers().size(), 3u);
  request(host, "a", 0);
  hostEvents();

  host.controller().tapTabBarItem(0);
  settle();
  // One tap takes the stack from three screens to its root, and the event reports both the
  // repetition and the effect.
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
  // With a top inset of 103 the content's top is at offset -103, not 0, and that is where the tap
  // must scroll.
  scroll->setContentInset(EdgeInsets{103, 0, 83, 0});
  // The start position is set without animation, so the duration checked at the end can come only
  // from the tap.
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
  // The tab declares its title undefined, so the text comes from the system item, and so does the
  // symbol used as its image.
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
  // An icon of kind "image" keeps its own colours, whereas the template icon above is drawn in the
  // tint.
  EXPECT_EQ(original.controller()->tabBarItem().image->renderingMode, UIImageRenderingMode::AlwaysOriginal);
  EXPECT_EQ(host.controller().tabBar().tintColor, (UIColor{0, 1, 0, 1}));
}


// Seven tabs "t0" to "t6" (tags 51 to 57); "t5" refuses native selection.
class MoreListTest : public TabsTest {
 protected:
  // On compact width t0 to t3 stay in the bar, and t4, t5 and t6 become rows 0, 1 and 2 of the
  // More list, whose bar item has index 4.
  TabBarHostView& hostWithSevenTabs() {
    auto& host = makeHost();
    for (int i = 0; i < 7; ++i) {
      Value props{{"isTitleUndefined", false}, {"title", "T" + std::to_string(i)}};
      if (i == 5) props["preventNativeSelection"] = true;
      tabs_.push_back(&addTab(host, 51 + i, "t" + std::to_string(i), static_cast<std::size_t>(i), props));
    }
    settle();
    // Gives the host a state with provenance 0, so the numbers in the tests count up from there.
    request(host, "t0", 0);
    hostEvents();
    return host;
  }
  // Carries no new provenance: opening the list leaves the selection as it was, and the event
  // repeats that state.
  static std::string more(const std::string& key, int provenance) {
    return "onMoreTabSelected " + Value{{"selectedScreenKey", key}, {"provenance", provenance}}.dump();
  }
  static std::string prevented(const std::string& key, int provenance, const std::string& preventedKey) {
    return "onTabSelectionPrevented " +
           Value{{"selectedScreenKey", key}, {"provenance", provenance}, {"preventedScreenKey", preventedKey}}.dump();
  }
  // Being a child of a controller does not mean being visible, so visibility is judged by the
  // window that the tab's view is in.
  bool shownInWindow(TabPageView& tab) { return tab.view().window() == window_.get(); }
  // Position i holds the tab with key "t" followed by i. The pointers do not own the tabs.
  std::vector<TabPageView*> tabs_;
};

TEST_F(MoreListTest, checksSixOrMoreTabsOnCompactWidthShowFourItemsAndMore) {
  auto& host = makeHost();
  for (int i = 0; i < 5; ++i) {
    addTab(host, 51 + i, "t" + std::to_string(i), static_cast<std::size_t>(i),
           Value{{"isTitleUndefined", false}, {"title", "T" + std::to_string(i)}});
  }
  settle();
  EXPECT_EQ(host.controller().tabBar().items().size(), 5u) << "five tabs all fit in the bar";
  EXPECT_EQ(host.controller().moreNavigationController(), nullptr);

  // The sixth tab costs the bar one of its places: t4, so far an item of its own, moves into the
  // list with the new tab, leaving four tabs and More.
  addTab(host, 56, "t5", 5, Value{{"isTitleUndefined", false}, {"title", "Sixth"}});
  settle();
  const auto& items = host.controller().tabBar().items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items.back()->systemItem(), std::optional(UITabBarSystemItem::More));
  UIMoreNavigationController* more = host.controller().moreNavigationController();
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->list().rowTitles(), (std::vector<std::string>{"T4", "Sixth"}));
  EXPECT_EQ(more->parentViewController(), &host.controller());
}

TEST_F(MoreListTest, checksTheMoreTabReportsTheUnchangedStateAndHidesItsBar) {
  auto& host = hostWithSevenTabs();
  ASSERT_TRUE(host.controller().tapTabBarItem(4));
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{more("t0", 0)}));
  UIMoreNavigationController* moreList = host.controller().moreNavigationController();
  EXPECT_EQ(host.controller().selectedViewController(), moreList);
  // The More controller is not one of the host's tabs, so while its list is shown there is no
  // index to report.
  EXPECT_EQ(host.controller().selectedIndex(), kNSNotFound);
  EXPECT_TRUE(moreList->isNavigationBarHidden());
  EXPECT_EQ(moreList->view().window(), window_.get());
  EXPECT_EQ(host.controller().describeDetails()["moreList"]["shown"], true);
  host.controller().tapTabBarItem(4);
  EXPECT_TRUE(hostEvents().empty()) << "a second tap on More does nothing";
}

TEST_F(MoreListTest, checksAPreventedRowIsRefusedAndDeselectedAndAnotherIsAUserSelection) {
  auto& host = hostWithSevenTabs();
  host.controller().tapTabBarItem(4);
  hostEvents();
  UIMoreNavigationController* moreList = host.controller().moreNavigationController();

  // The call returns true because the row exists and was tapped, even though its tab refuses.
  // False is kept for a tap that reaches no row.
  ASSERT_TRUE(host.controller().tapMoreListRow(1));
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{prevented("t0", 0, "t5")}));
  EXPECT_FALSE(moreList->list().tableView().indexPathForSelectedRow()) << "the refused row is deselected";
  EXPECT_TRUE(moreList->showsList());
  // Three tabs are listed, so the last valid row is 2.
  EXPECT_FALSE(host.controller().tapMoreListRow(3)) << "no such row";

  ASSERT_TRUE(host.controller().tapMoreListRow(2));
  settle();
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("t6", 1, "user")}));
  // The chosen tab is pushed onto the More controller and covers the list, which is why a later
  // tap on row 0 finds nothing.
  EXPECT_EQ(moreList->topViewController(), tabs_[6]->controller());
  EXPECT_TRUE(shownInWindow(*tabs_[6]));
  EXPECT_TRUE(moreList->isNavigationBarHidden());
  EXPECT_EQ(host.controller().lastNativeState()->selectedScreenKey, std::optional<std::string>("t6"));
  EXPECT_FALSE(host.controller().tapMoreListRow(0)) << "the list is no longer shown";
}

TEST_F(MoreListTest, checksARequestForATabOfTheListShowsItUnderTheMoreItemAndLetsItGoAfter) {
  auto& host = hostWithSevenTabs();
  request(host, "t6", 0);
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("t6", 1, "programmatic-js")}));
  UIMoreNavigationController* moreList = host.controller().moreNavigationController();
  // The index and the highlighted item differ on purpose: the index counts all seven tabs, while
  // the bar can mark no item but More for a tab of the list.
  EXPECT_EQ(host.controller().selectedIndex(), 6);
  EXPECT_EQ(host.controller().tabBar().selectedItem(), &moreList->tabBarItem());
  EXPECT_EQ(moreList->topViewController(), tabs_[6]->controller());
  EXPECT_TRUE(moreList->isNavigationBarHidden());
  EXPECT_TRUE(shownInWindow(*tabs_[6]));

  request(host, "t1", 1);
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("t1", 2, "programmatic-js")}));
  EXPECT_TRUE(shownInWindow(*tabs_[1]));
  EXPECT_FALSE(shownInWindow(*tabs_[6]));
  EXPECT_EQ(tabs_[6]->controller()->parentViewController(), moreList) << "the More list remembers its tab, as UIKit's";
}

TEST_F(MoreListTest, checksAPreventedTabLeftOnTheListGoesBackToTheListWhenMoreIsTapped) {
  auto& host = hostWithSevenTabs();
  // Refusing native selection does not stop a request, so t5 is shown with provenance 1. The tap
  // on t1 then makes it 2, with t5 still on the More controller.
  request(host, "t5", 0);
  host.controller().tapTabBarItem(1);
  hostEvents();
  ASSERT_TRUE(host.controller().tapTabBarItem(4));
  // Tapping More would bring t5 back by a native action, so it is refused first, and then the bare
  // list opens. Both events carry the unchanged state of t1 with provenance 2.
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{prevented("t1", 2, "t5"), more("t1", 2)}));
  EXPECT_TRUE(host.controller().moreNavigationController()->showsList());
  EXPECT_FALSE(shownInWindow(*tabs_[5]));
  EXPECT_EQ(tabs_[5]->controller()->parentViewController(), &host.controller()) << "taken back by the tab bar controller";
}

TEST_F(MoreListTest, checksRegularWidthShowsEveryTabAndCompactBringsTheListBack) {
  auto& host = hostWithSevenTabs();
  request(host, "t6", 0);
  hostEvents();
  // Changing the idiom switches the width class while a tab of the list is shown. Its controller
  // must move from the More controller to the host without leaving the window.
  window_->setUserInterfaceIdiom(UIUserInterfaceIdiom::Pad);
  EXPECT_EQ(host.controller().moreNavigationController(), nullptr);
  EXPECT_EQ(host.controller().tabBar().items().size(), 7u);
  EXPECT_EQ(host.controller().selectedIndex(), 6);
  EXPECT_EQ(tabs_[6]->controller()->parentViewController(), &host.controller());
  EXPECT_TRUE(shownInWindow(*tabs_[6]));

  window_->setUserInterfaceIdiom(UIUserInterfaceIdiom::Phone);
  UIMoreNavigationController* moreList = host.controller().moreNavigationController();
  ASSERT_NE(moreList, nullptr);
  EXPECT_EQ(moreList->topViewController(), tabs_[6]->controller());
  EXPECT_TRUE(moreList->isNavigationBarHidden());
  EXPECT_TRUE(shownInWindow(*tabs_[6]));
  // The log was emptied before the first switch, so this covers both directions: neither moving
  // out of the list nor back into it counts as a selection.
  EXPECT_TRUE(hostEvents().empty()) << "the selection did not change";
}

TEST_F(MoreListTest, checksTheMoreListAloneGivesWayToItsFirstTabOnRegularWidth) {
  auto& host = hostWithSevenTabs();
  host.controller().tapTabBarItem(4);
  hostEvents();
  window_->setUserInterfaceIdiom(UIUserInterfaceIdiom::Pad);
  // The list was shown with no tab on it, and it disappears on regular width. Its first row, t4 at
  // index 4, takes its place.
  EXPECT_EQ(host.controller().selectedIndex(), 4);
  EXPECT_TRUE(shownInWindow(*tabs_[4]));
  // Unlike a change of width with a tab shown, this does change the selection, so the provenance
  // rises from 0 to 1 and the origin is neither the user nor a request.
  EXPECT_EQ(hostEvents(), (std::vector<std::string>{selected("t4", 1, "implicit")}));
}


TEST_F(TabsTest, checksAnAccessoryIsSetAsideWithoutTouchingTheTabs) {
  auto& host = hostWithTabs();
  // This is a copy, so it still holds the old list if the host's own changes later.
  auto before = host.controller().viewControllers();
  LogCapture capture;
  auto& accessory = makeComponent<TabAccessoryView>(58);
  mount(accessory, makeComponent<TabAccessoryContentView>(59), 0);
  // Index 3 comes right after the three tabs. The accessory is a child of the host like them, yet
  // it must neither join the controllers nor be logged as an error.
  mount(host, accessory, 3);
  settle();
  EXPECT_EQ(host.accessory(), &accessory);
  EXPECT_EQ(host.controller().viewControllers(), before);
  EXPECT_EQ(capture.count(LogLevel::Error, "cannot be a tab"), 0u);
  // A PageView is neither a tab nor an accessory. The same capture is still running, so the count
  // going from 0 to 1 belongs to this mount.
  mount(host, makeComponent<PageView>(60), 4);
  settle();
  EXPECT_EQ(capture.count(LogLevel::Error, "cannot be a tab"), 1u) << "any other child is named";
}

TEST_F(TabsTest, checksTheContainerColourAndTheLayoutDirectionBeforeAndFromIos17) {
  auto& host = hostWithTabs(Value{{"nativeContainerBackgroundColor", "#ff0000"}, {"layoutDirection", "rtl"}});
  Value described = host.controller().describeDetails();
  EXPECT_EQ(described["containerBackgroundColor"], (UIColor{1, 0, 0, 1}).hexString());
  EXPECT_EQ(described["layoutDirection"], "rtl");

  auto early = std::make_shared<TabHostController>();
  // The false argument selects the behaviour below iOS 17, where the direction is held back while
  // the controller has no parent.
  early->setLayoutDirection(UISemanticContentAttribute::ForceLeftToRight, false);
  EXPECT_EQ(early->layoutDirection(), UISemanticContentAttribute::Unspecified) << "below iOS 17 it waits for a parent";
  EXPECT_EQ(early->describeDetails()["containerBackgroundColor"], "systemBackground");
  auto parent = std::make_shared<UIViewController>();
  parent->addChildViewController(early);
  // UIKit expects this call after the child is added. The direction kept since the setter is in
  // effect once both steps are done.
  early->didMoveToParentViewController(parent.get());
  EXPECT_EQ(early->layoutDirection(), UISemanticContentAttribute::ForceLeftToRight);
}

TEST_F(TabsTest, checksTheFirstScrollViewGetsAutomaticInsetsBackUnlessTheTabSaysNo) {
  auto& host = makeHost();
  auto& restoring = addTab(host, 51, "a", 0);
  auto& keeping = addTab(host, 52, "b", 1, Value{{"overrideScrollViewContentInsetAdjustmentBehavior", false}});
  settle();
  auto mountScroll = [&](TabPageView& tab, int tag) {
    auto& content = makeComponent<PageContentView>(tag);
    auto scroll = std::make_shared<UIScrollView>();
    // Starting from Never makes a restoration visible, since Automatic can then come only from the
    // tab. The scroll view is put into the content before the content is mounted, so it is there
    // to be found.
    scroll->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    content.view().addSubview(scroll);
    mount(tab, content, 0);
    return scroll;
  };
  EXPECT_EQ(mountScroll(restoring, 61)->contentInsetAdjustmentBehavior(), UIScrollViewContentInsetAdjustmentBehavior::Automatic);
  EXPECT_EQ(mountScroll(keeping, 62)->contentInsetAdjustmentBehavior(), UIScrollViewContentInsetAdjustmentBehavior::Never);

  // Capturing starts just before the change, so the one warning expected belongs to it. The
  // property can still be changed; the warning does not block the new value.
  LogCapture capture;
  Value props = keeping.props();
  props["overrideScrollViewContentInsetAdjustmentBehavior"] = true;
  keeping.updateProps(props);
  EXPECT_EQ(capture.count(LogLevel::Warning, "changing overrideScrollViewContentInsetAdjustmentBehavior dynamically"), 1u);
  EXPECT_EQ(mountScroll(keeping, 63)->contentInsetAdjustmentBehavior(), UIScrollViewContentInsetAdjustmentBehavior::Automatic)
      << "the new value counts for later mounts";
}

class ScreenInsetAdjustmentTest : public TabsTest, public ::testing::WithParamInterface<bool> {};

// The tab's option must also reach screens that are pushed after the tab was filled, through the
// nested stack between them.
TEST_P(ScreenInsetAdjustmentTest, checksAScreenPushedLaterInsideTheTabAsksItsTab) {
  bool restores = GetParam();
  auto& host = makeHost();
  auto& tab = addTab(host, 51, "a", 0, Value{{"overrideScrollViewContentInsetAdjustmentBehavior", restores}});
  settle();
  // The stack arrives in the tab first; its screens come later, out of the tab's own
  // first-mount restoration.
  auto& stack = makeComponent<PageStackView>(60);
  stack.updateLayout(root_->view().bounds());
  mount(tab, stack, 0);
  mount(stack, makeScreen(61), 0);
  settle();
  std::shared_ptr<UIScrollView> scrolls[2];
  // Two pushes are made, with screens 70 and 71 at indices 1 and 2, to show that the option holds
  // for later screens and not just for the first one.
  for (int index = 0; index < 2; ++index) {
    auto& screen = makeScreen(70 + index);
    auto& wrapper = makeComponent<PageContentView>(80 + index);
    scrolls[index] = std::make_shared<UIScrollView>();
    scrolls[index]->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    wrapper.view().addSubview(scrolls[index]);
    // The scroll view sits in the wrapper, and the wrapper in the screen, before the screen enters
    // the stack, so its content is complete when it is pushed.
    mount(screen, wrapper, 0);
    mount(stack, screen, static_cast<std::size_t>(1 + index));
    settle();
  }
  // Checks that both screens really joined the root screen 61; otherwise the "keeping" case would
  // pass with scroll views that nothing had touched.
  ASSERT_EQ(stack.navigationController().viewControllers().size(), 3u);
  auto expected = restores ? UIScrollViewContentInsetAdjustmentBehavior::Automatic
                           : UIScrollViewContentInsetAdjustmentBehavior::Never;
  for (const auto& scroll : scrolls) EXPECT_EQ(scroll->contentInsetAdjustmentBehavior(), expected);
}

// Bool() runs the test with both values, and the lambda names the cases by their meaning instead
// of by number.
INSTANTIATE_TEST_SUITE_P(TabOption, ScreenInsetAdjustmentTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "restoring" : "keeping"; });

}  // namespace
}  // namespace zol::testing
