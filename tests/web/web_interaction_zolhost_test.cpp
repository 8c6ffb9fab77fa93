// A script bundle under the built zolhost shows a page from 127.0.0.1 in a
// WebContentView and acts on it as the person through DeviceControl: a drag and the
// snap-back with scrolling off, pull to refresh, a custom edit-menu entry carrying
// the selection, and the page repaired after the keyboard that it was scrolled into
// hides.

#include <gtest/gtest.h>

#include "platform/testing/fake_http_service.h"
#include "platform/testing/zolhost_test_app.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing {
namespace {

// Runs the same interactions end to end in a separate zolhost process. The script bundle creates
// the view, sends each command in turn, stores the answers in got and the view's events in events,
// then prints both as one RESULT line and exits with 0. The C++ side serves the page, starts the
// process and checks that one JSON value afterwards. Waiting therefore happens in the bundle: a
// step that does not arrive ends in FAILED and exit code 2, and the checks below see just the
// finished record.
constexpr const char* kPage =
    R"(<html><head><meta name="viewport" content="width=device-width"></head>)"
    R"(<body style="margin:0"><p id="p1" style="font-size:40px">Pick me</p>)"
    R"(<div style="height:3000px"></div></body></html>)";

// PAGE_URL is prepended by the test.
constexpr const char* kBundle = R"JS(
const events = [];
const got = {};
const record = name => event => events.push([name, event || {}]);
const heard = name => events.filter(e => e[0] === name);
function scrollViewOf(node) {
  if (node.className === 'WKScrollView') return node;
  for (const child of node.subviews || []) {
    const found = scrollViewOf(child);
    if (found) return found;
  }
  return null;
}
const offsetY = async () => scrollViewOf((await send({cmd: 'describe'})).window).details.contentOffset.y;

let web;
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  web = UIManager.createView('WebContentView', {
    newSource: {uri: PAGE_URL},
    pullToRefreshEnabled: true,
    menuItems: [{label: 'Highlight', key: 'highlight'}, {label: 'Share it', key: 'share'}],
    onShouldStartLoadWithRequest: e => NativeModules.WebContentModule.answerNavigation(true, e.lockIdentifier),
    onLoadingStart: record('loadingStart'),
    onLoadingFinish: record('loadingFinish'),
    onLoadingError: record('loadingError'),
    onScroll: record('scroll'),
    onCustomMenuSelection: record('customMenuSelection'),
  });
  UIManager.setChildren(rootTag, [web]);
  UIManager.setFrame(web, {x: 0, y: 0, width: 393, height: 852});
});

(async () => {
  await until(() => heard('loadingFinish').length === 1, 'the page load');
  got.scrolled = await send({cmd: 'scroll', tag: web, x: 0, y: 400});
  got.scrollEvents = heard('scroll').map(e => e[1]);

  UIManager.updateView(web, {scrollEnabled: false});
  await wait(50);
  got.frozen = await send({cmd: 'scroll', tag: web, x: 0, y: 100});
  got.scrollEventsWhileFrozen = heard('scroll').length - got.scrollEvents.length;
  UIManager.updateView(web, {scrollEnabled: true});
  await wait(50);

  got.refreshed = await send({cmd: 'pullToRefresh', tag: web});
  await until(() => heard('loadingFinish').length === 2, 'the reload');

  got.selected = await send({cmd: 'selectText', tag: web, selector: '#p1'});
  got.pressed = await send({cmd: 'longPress', tag: web, x: 100, y: 40});
  got.chosen = await send({cmd: 'chooseEditMenuItem', key: 'highlight'});
  await until(() => heard('customMenuSelection').length === 1, 'the custom menu selection');
  got.menuGone = await send({cmd: 'chooseEditMenuItem', key: 'share'});

  // Scrolled into the keyboard's space, then the keyboard hides: the page comes back to its end.
  const last = got.scrollEvents[got.scrollEvents.length - 1];
  got.limit = last.contentSize.height - last.layoutMeasurement.height;
  got.keyboardShown = await send({cmd: 'keyboard', show: true, height: 336});
  got.intoKeyboard = await send({cmd: 'scroll', tag: web, x: 0, y: got.limit + 200});
  got.described = await send({cmd: 'describe'});
  await send({cmd: 'keyboard', show: false});
  await until(async () => (await offsetY()) === got.limit, 'the repair after the keyboard hid');

  console.log('RESULT ' + JSON.stringify(Object.assign({events}, got)));
  DeviceControl.exit(0);
})().catch(error => {
  console.error('FAILED ' + error + ' ' + JSON.stringify(events.map(e => e[0])) + ' ' + JSON.stringify(got));
  DeviceControl.exit(2);
});
)JS";

// The bundle records each event as a pair of name and payload. This returns the payloads of one
// name in the order they were raised, or an empty list if there were none.
std::vector<Value> eventsNamed(const Value& result, const std::string& name) {
  std::vector<Value> found;
  for (const auto& event : result["events"])
    if (event[0] == name) found.push_back(event[1]);
  return found;
}

TEST(WebInteractionZolhostTest, checksScrollingRefreshEditMenuAndKeyboardRepairThroughDeviceControl) {
  FakeHttpService server;
  // Answers each request with the same page, whatever its path, so the first load and the reload
  // get identical content.
  server.setResponder([](const FakeHttpService::Request&) {
    return FakeHttpService::Answer{200, kPage, "text/html; charset=utf-8"};
  });
  std::string pageUrl = server.baseAddress() + "/page";
  // Dumping the address as a Value yields a quoted and escaped string, which is also a valid
  // script literal. The constant has to come ahead of kBundle, which reads PAGE_URL when it
  // creates the view.
  ZolhostTestApp app("com.zol.mobile.webinteraction", withBundleHelpers("const PAGE_URL = " + Value(pageUrl).dump() + ";\n" + kBundle));
  auto run = runUntilResult(app.runArguments(ZOLHOST_PATH));
  // Checked before the result is read: on any failure the transcript holds the bundle's FAILED
  // line with the events and answers gathered so far.
  ASSERT_EQ(run.status, 0) << run.transcript();
  ASSERT_TRUE(run.result) << run.transcript();
  const Value& result = *run.result;

  // The drag: eight moves, each raising scroll with the offset the page is at.
  EXPECT_EQ(result["scrolled"]["contentOffset"], (Value{{"x", 0}, {"y", 400}})) << result["scrolled"].dump();
  const Value& drag = result["scrollEvents"];
  // The bundle copied this list right after the first drag, so scroll events from later steps are
  // not in it and the last index, 7, is the end of that drag.
  ASSERT_EQ(drag.size(), 8u) << drag.dump();
  EXPECT_EQ(drag[7]["contentOffset"]["y"], 400);
  EXPECT_EQ(drag[7]["zoomScale"], 1);
  EXPECT_EQ(drag[7]["layoutMeasurement"], (Value{{"width", 393}, {"height", 852}}));

  // Scrolling off: nothing moves and nothing is raised.
  EXPECT_EQ(result["frozen"]["moved"], false);
  // The refused drag asked for 100, so still standing at 400 shows that it had no effect.
  EXPECT_EQ(result["frozen"]["contentOffset"]["y"], 400);
  // The bundle subtracts the first drag's events from the total: 8 in all minus those 8 leaves 0.
  EXPECT_EQ(result["scrollEventsWhileFrozen"], 0);

  // Pull to refresh reloads the page.
  EXPECT_EQ(result["refreshed"]["refreshed"], true) << result["refreshed"].dump();
  auto starts = eventsNamed(result, "loadingStart");
  // One start for the first load and one for the pull. The bundle waits for the second finish
  // before going on, so both are on record by now.
  ASSERT_EQ(starts.size(), 2u) << result["events"].dump();
  EXPECT_EQ(starts[1]["navigationType"], "reload");
  EXPECT_EQ(starts[1]["url"], pageUrl);
  EXPECT_TRUE(eventsNamed(result, "loadingError").empty()) << result["events"].dump();

  // The edit menu: only the custom entries once menuItems is set; the chosen one carries the selection.
  EXPECT_EQ(result["selected"]["selectedText"], "Pick me");
  const Value& menu = result["pressed"]["editMenu"];
  ASSERT_TRUE(menu.is_object()) << result["pressed"].dump();
  // Compares the whole list, order included, so a system entry among the custom ones would fail
  // here.
  EXPECT_EQ(menu["items"], (Value::array({{{"title", "Highlight"}, {"action", "_CUSTOM_SELECTOR_highlight"}},
                                          {{"title", "Share it"}, {"action", "_CUSTOM_SELECTOR_share"}}})));
  EXPECT_EQ(result["chosen"]["title"], "Highlight");
  // Exactly one selection event is expected: the later attempt to choose "share" must not add
  // another.
  EXPECT_EQ(eventsNamed(result, "customMenuSelection"),
            (std::vector<Value>{{{"label", "Highlight"}, {"key", "highlight"}, {"selectedText", "Pick me"}}}));
  // The bundle tries the second entry right after the first was chosen; the command fails because
  // no menu is up any more.
  EXPECT_EQ(result["menuGone"]["ok"], false) << "the menu goes once an entry is chosen";

  // The keyboard: described while shown, its space scrollable, the page repaired after it hid.
  EXPECT_EQ(result["keyboardShown"]["shown"], true);
  EXPECT_EQ(result["described"]["keyboard"]["height"], 336);
  // The limit is content height minus view height, taken from the drag's last event. Going 200
  // beyond it fits in the keyboard's 336 points. The way back is not compared here: the bundle
  // waits until the offset equals the limit before it prints its result, so an exit status of 0
  // already includes the repair.
  EXPECT_EQ(result["intoKeyboard"]["contentOffset"]["y"], result["limit"].get<double>() + 200);
}

}  // namespace
}  // namespace zol::testing
