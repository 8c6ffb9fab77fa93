// A script bundle under the built zolhost builds a header with buttons, a menu and a
// search bar inside a stack inside tabs, and acts as the person through
// DeviceControl: button presses, a menu choice, search, a repeated tab tap with a
// nested stack, a stale request and a prevented tab; and seven tabs whose last three
// live in the More list.

#include <gtest/gtest.h>

#include "platform/testing/zolhost_test_app.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing {
namespace {

// The script runs only after withBundleHelpers, as it calls until, wait and send without defining
// them. Handlers append "name payload" strings to events, and each until on a count wants exact
// equality, so one extra tabSelected event would shift every later wait. The steps build on each
// other: the selection starts at provenance 0, the repeated tap makes it 1 and the tap on settings
// 2, which is what turns the later request based on 1 stale. A throw lands in the catch, which
// prints the events so far and exits with 2.
constexpr const char* kBundle = R"JS(
const events = [];
const record = name => event => events.push(name + ' ' + JSON.stringify(event || {}));
const heard = prefix => events.filter(e => e.startsWith(prefix));
let tabs, homeStack;
const screens = {};
function screen(name, withHeader) {
  const page = UIManager.createView('PageView', {activityState: 2});
  if (withHeader) {
    const header = UIManager.createView('PageHeaderView', {
      title: 'Inbox', largeTitle: true, color: '#ff0000',
      headerRightBarButtonItems: [
        {buttonId: 'add', title: 'Add', sfSymbolName: 'plus'},
        {spacing: 16, index: 0},
        {menu: {title: 'Sort', items: [{menuId: 'sortName', title: 'Name', state: 'on'}, {menuId: 'sortDate', title: 'Date'}]}, title: 'Sort'},
      ],
      onPressHeaderBarButtonItem: record('button'),
      onPressHeaderBarButtonMenuItem: record('menu'),
    });
    const item = UIManager.createView('PageHeaderItemView', {type: 'searchBar'});
    const search = UIManager.createView('HeaderSearchView', {
      placeholder: 'Search mail',
      onSearchFocus: record('searchFocus'), onSearchBlur: record('searchBlur'), onChangeText: record('changeText'),
      onSearchButtonPress: record('searchButtonPress'), onCancelButtonPress: record('cancelButtonPress'),
    });
    UIManager.setChildren(item, [search]);
    UIManager.setChildren(header, [item]);
    UIManager.setChildren(page, [header]);
  } else {
    const header = UIManager.createView('PageHeaderView', {title: name});
    UIManager.setChildren(page, [header]);
  }
  screens[name] = page;
  return page;
}
function tab(key, extra) {
  return UIManager.createView('TabPageView', Object.assign({screenKey: key, isTitleUndefined: false, title: key,
    onWillAppear: record(key + ':willAppear')}, extra));
}
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  tabs = UIManager.createView('TabBarHostView', {
    navStateRequest: {selectedScreenKey: 'home', baseProvenance: 0},
    onTabSelected: record('tabSelected'), onTabSelectionRejected: record('rejected'),
    onTabSelectionPrevented: record('prevented'), onMoreTabSelected: record('more'),
  });
  UIManager.setFrame(tabs, {x: 0, y: 0, width: 393, height: 852});
  const home = tab('home', {badgeValue: '3'});
  homeStack = UIManager.createView('PageStackView', {});
  UIManager.setFrame(homeStack, {x: 0, y: 0, width: 393, height: 852});
  UIManager.setChildren(homeStack, [screen('inbox', true)]);
  UIManager.setChildren(home, [homeStack]);
  UIManager.setChildren(tabs, [home, tab('settings', {systemItem: 'search', isTitleUndefined: true}),
                               tab('locked', {preventNativeSelection: true})]);
  UIManager.setChildren(rootTag, [tabs]);
});

(async () => {
  await until(() => heard('tabSelected').length === 1, 'the first selection');
  const pressed = await send({cmd: 'tapBarButton', buttonId: 'add'});
  const chosen = await send({cmd: 'chooseMenuItem', menuId: 'sortName'});
  const missing = await send({cmd: 'tapBarButton', buttonId: 'nope'});
  await send({cmd: 'search', action: 'focus'});
  await send({cmd: 'search', action: 'type', text: 'abc'});
  await send({cmd: 'search', action: 'submit'});
  await send({cmd: 'search', action: 'cancel'});
  await until(() => heard('changeText').length === 2, 'the search events');
  const first = await send({cmd: 'describe'});

  UIManager.setChildren(homeStack, [screens.inbox, screen('message', false), screen('reply', false)]);
  await until(() => true, '');
  await wait(1500);
  const described = await send({cmd: 'describe'});
  await send({cmd: 'selectTab', index: 0});
  await until(() => heard('tabSelected').length === 2, 'the repeated tap');
  await wait(1000);
  await send({cmd: 'selectTab', index: 1});
  await until(() => heard('tabSelected').length === 3, 'the tap on settings');
  UIManager.updateView(tabs, {rejectStaleNavStateUpdates: true, navStateRequest: {selectedScreenKey: 'home', baseProvenance: 1}});
  await until(() => heard('rejected').length === 1, 'the stale request');
  await send({cmd: 'selectTab', index: 2});
  await until(() => heard('prevented').length === 1, 'the prevented tab');
  const after = await send({cmd: 'describe'});
  console.log('RESULT ' + JSON.stringify({events, pressed, chosen, missing, first, described, after}));
  DeviceControl.exit(0);
})().catch(error => { console.error('FAILED ' + error + ' ' + JSON.stringify(events)); DeviceControl.exit(2); });
)JS";

// Tabs are keyed t0 to t6, and index 4 opens the list, whose rows 0, 1 and 2 stand for t4, t5 and
// t6. Row 1 is therefore the tab with preventNativeSelection, row 2 can be picked and row 7 does
// not exist. The early pick of row 0 has to stay ahead of the tap on index 4, because it checks
// the state before the list is shown.
constexpr const char* kMoreBundle = R"JS(
const events = [];
const record = name => event => events.push(name + ' ' + JSON.stringify(event || {}));
const heard = prefix => events.filter(e => e.startsWith(prefix));
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  const tabs = UIManager.createView('TabBarHostView', {
    navStateRequest: {selectedScreenKey: 't0', baseProvenance: 0},
    onTabSelected: record('tabSelected'), onTabSelectionPrevented: record('prevented'), onMoreTabSelected: record('more'),
  });
  UIManager.setFrame(tabs, {x: 0, y: 0, width: 393, height: 852});
  const children = [];
  for (let i = 0; i < 7; i++) {
    children.push(UIManager.createView('TabPageView', {screenKey: 't' + i, isTitleUndefined: false, title: 'Tab ' + i,
      preventNativeSelection: i === 5, onWillAppear: record('t' + i + ':willAppear')}));
  }
  UIManager.setChildren(tabs, children);
  UIManager.setChildren(rootTag, [tabs]);
});

(async () => {
  await until(() => heard('tabSelected').length === 1, 'the first selection');
  const early = await send({cmd: 'selectTab', moreRow: 0});
  const moreTab = await send({cmd: 'selectTab', index: 4});
  await until(() => heard('more').length === 1, 'the More tab');
  const list = await send({cmd: 'describe'});
  const refused = await send({cmd: 'selectTab', moreRow: 1});
  await until(() => heard('prevented').length === 1, 'the prevented row');
  const missing = await send({cmd: 'selectTab', moreRow: 7});
  const picked = await send({cmd: 'selectTab', moreRow: 2});
  await until(() => heard('tabSelected').length === 2, 'the picked row');
  await until(() => heard('t6:willAppear').length === 1, 'the picked tab on screen');
  const after = await send({cmd: 'describe'});
  console.log('RESULT ' + JSON.stringify({events, early, moreTab, list, refused, missing, picked, after}));
  DeviceControl.exit(0);
})().catch(error => { console.error('FAILED ' + error + ' ' + JSON.stringify(events)); DeviceControl.exit(2); });
)JS";

// Keeps the order in which the script recorded the events; the search check and the More test
// compare whole sequences and depend on it.
std::vector<std::string> eventsOf(const Value& result) {
  std::vector<std::string> events;
  for (const auto& event : result["events"]) events.push_back(event.get<std::string>());
  return events;
}

// One run of the binary plays the whole script, and the checks then read the single JSON result it
// printed. The three snapshots differ in time: first precedes the pushed screens, described
// follows them, and after comes once the tab steps are done.
TEST(HeadersTabsZolhostTest, checksHeaderButtonsSearchAndTabSelectionThroughDeviceControl) {
  ZolhostTestApp app("com.zol.mobile.headerstabs", withBundleHelpers(kBundle));
  auto run = runUntilResult(app.runArguments(ZOLHOST_PATH));
  // The script exits with 0 only after printing its result; a failed step exits with 2, and the
  // transcript then holds the FAILED line.
  ASSERT_EQ(run.status, 0) << run.transcript();
  // Must be an ASSERT, since the next line dereferences the result.
  ASSERT_TRUE(run.result) << run.transcript();
  const Value& result = *run.result;
  auto events = eventsOf(result);
  // Matches the complete string, so the names, values and order of the payload's fields are part
  // of each expectation below.
  auto has = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) != events.end(); };

  // The first selection comes from the navStateRequest prop and not from a tap, hence the
  // programmatic origin and the provenance equal to the request's base of 0.
  EXPECT_TRUE(has(R"(tabSelected {"selectedScreenKey":"home","provenance":0,"isRepeated":false,"hasTriggeredSpecialEffect":false,"actionOrigin":"programmatic-js"})"))
      << result["events"].dump();
  EXPECT_TRUE(has(R"(button {"buttonId":"add"})")) << result["events"].dump();
  EXPECT_TRUE(has(R"(menu {"menuId":"sortName"})")) << result["events"].dump();
  // An unknown button id is answered with ok false and does not end the script, which would
  // otherwise have exited with 2 before this point.
  EXPECT_EQ(result["missing"]["ok"], false);
  // Search: focus, each change, the search button, then cancel and the emptied text.
  std::vector<std::string> search;
  // The prefix "search" takes in the focus, button and blur events alike, so the filtered list
  // keeps their order relative to the text changes and the cancel press.
  for (const auto& event : events) {
    if (event.rfind("search", 0) == 0 || event.rfind("changeText", 0) == 0 || event.rfind("cancel", 0) == 0) search.push_back(event);
  }
  // Typing "abc" counts as one change, not three. Cancelling adds a second change with empty text,
  // which is why the script waits for two changeText events, and the blur comes last.
  EXPECT_EQ(search, (std::vector<std::string>{"searchFocus {}", R"(changeText {"text":"abc"})",
                                               R"(searchButtonPress {"text":"abc"})", "cancelButtonPress {}",
                                               R"(changeText {"text":""})", "searchBlur {}"}))
      << result["events"].dump();
  // Tapping the tab that is already selected still raises the provenance from 0 to 1. The special
  // effect is reported while home's nested stack holds three screens: inbox, message and reply.
  EXPECT_TRUE(has(R"(tabSelected {"selectedScreenKey":"home","provenance":1,"isRepeated":true,"hasTriggeredSpecialEffect":true,"actionOrigin":"user"})"))
      << result["events"].dump();
  // Leaving home for settings is an ordinary selection: provenance goes from 1 to 2, and both
  // flags are false again.
  EXPECT_TRUE(has(R"(tabSelected {"selectedScreenKey":"settings","provenance":2,"isRepeated":false,"hasTriggeredSpecialEffect":false,"actionOrigin":"user"})"))
      << result["events"].dump();
  // The request names base 1 while the state is already at 2, and rejectStaleNavStateUpdates
  // arrives in the same update. The selection stays on settings, and the event carries both the
  // kept and the rejected state.
  EXPECT_TRUE(has(R"(rejected {"selectedScreenKey":"settings","provenance":2,"rejectedScreenKey":"home","rejectedBaseProvenance":1,"rejectionReason":"stale"})"))
      << result["events"].dump();
  // A prevented tap changes nothing: the key is still settings and the provenance still 2, with
  // the tapped tab named only in preventedScreenKey.
  EXPECT_TRUE(has(R"(prevented {"selectedScreenKey":"settings","provenance":2,"preventedScreenKey":"locked"})"))
      << result["events"].dump();
  std::string first = result["first"].dump();
  // The search is on dumped text, so largeTitle must directly follow title in the description, not
  // merely be present.
  EXPECT_NE(first.find(R"("title":"Inbox","largeTitle":true)"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("buttonId":"add")"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("placeholder":"Search mail")"), std::string::npos) << first;
  std::string described = result["described"].dump();
  // With reply on top of the stack, the back button takes its title from the screen beneath it,
  // message.
  EXPECT_NE(described.find(R"("backButtonTitle":"message")"), std::string::npos) << described;
  std::string after = result["after"].dump();
  // This tab is created with the title "settings" but also with isTitleUndefined true, so the
  // given title must not win over the one of its system item.
  EXPECT_NE(after.find(R"("title":"Search")"), std::string::npos) << "the system item's own title: " << after;
  // The badge belongs to home, which is no longer selected here; a tab's badge stays in the
  // description regardless of the selection.
  EXPECT_NE(after.find(R"("badge":"3")"), std::string::npos) << after;
}

// Follows one selection through the list: opening it, a refused row, a row out of range and a
// picked row, each with its reply and its events.
TEST(HeadersTabsZolhostTest, checksTheMoreListOfSevenTabsThroughDeviceControl) {
  ZolhostTestApp app("com.zol.mobile.morelist", withBundleHelpers(kMoreBundle));
  auto run = runUntilResult(app.runArguments(ZOLHOST_PATH));
  ASSERT_EQ(run.status, 0) << run.transcript();
  ASSERT_TRUE(run.result) << run.transcript();
  const Value& result = *run.result;
  auto events = eventsOf(result);
  std::vector<std::string> tabEvents;
  for (const auto& event : events) {
    // Appearance events are left out because their position among the tab events is not what this
    // test fixes; the script itself waits for the one of t6.
    if (event.find(":willAppear") == std::string::npos) tabEvents.push_back(event);
  }
  // The exact list also proves what sent no event: the early pick and row 7. Opening the list
  // reports t0 at provenance 0, so it is no selection of its own, and only picking t6 raises the
  // provenance to 1.
  EXPECT_EQ(tabEvents,
            (std::vector<std::string>{
                R"(tabSelected {"selectedScreenKey":"t0","provenance":0,"isRepeated":false,"hasTriggeredSpecialEffect":false,"actionOrigin":"programmatic-js"})",
                R"(more {"selectedScreenKey":"t0","provenance":0})",
                R"(prevented {"selectedScreenKey":"t0","provenance":0,"preventedScreenKey":"t5"})",
                R"(tabSelected {"selectedScreenKey":"t6","provenance":1,"isRepeated":false,"hasTriggeredSpecialEffect":false,"actionOrigin":"user"})"}))
      << result["events"].dump();
  EXPECT_EQ(result["early"]["ok"], false) << "no row can be picked before the list shows: " << result["early"].dump();
  EXPECT_EQ(result["moreTab"]["ok"], true) << result["moreTab"].dump();
  // Here ok means that the row could be tapped, not that the tab changed; the refusal shows only
  // in the prevented event.
  EXPECT_EQ(result["refused"]["ok"], true) << result["refused"].dump();
  // Row 7 lies beyond the three rows 0 to 2, although seven tabs exist: moreRow counts rows of the
  // list, not tabs.
  EXPECT_EQ(result["missing"]["ok"], false) << result["missing"].dump();
  EXPECT_EQ(result["picked"]["ok"], true) << result["picked"].dump();
  std::string list = result["list"].dump();
  // Four of the seven tabs keep their place in the bar, and the rest become rows. The snapshot is
  // taken after the more event and before a pick, so the list must be shown.
  EXPECT_NE(list.find(R"("moreList":{"rows":["Tab 4","Tab 5","Tab 6"],"shown":true})"), std::string::npos) << list;
  std::string after = result["after"].dump();
  // Picking t6 replaces the list with that tab's content, so the list counts as hidden while its
  // navigation controller is still described.
  EXPECT_NE(after.find(R"("shown":false)"), std::string::npos) << after;
  EXPECT_NE(after.find(R"("class":"UIMoreNavigationController")"), std::string::npos) << after;
}

}  // namespace
}  // namespace zol::testing
