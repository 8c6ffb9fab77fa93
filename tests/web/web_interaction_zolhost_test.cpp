// A script bundle under the built zolhost drives a web content view as the person
// would, through DeviceControl: a drag, a pull to refresh, the keyboard with its
// accessory rule, and a custom edit-menu entry chosen on selected text.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/testing/child_process.h"
#include "platform/testing/temporary_directory.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing {
namespace {

// A hung run ends by itself and fails the test.
constexpr const char* kSafetyTimeout = "90";

constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.zol.mobile.webinteraction</string>
</dict></plist>
)";

constexpr const char* kBundle = R"JS(
const PAGE = '<html><body style="margin:0"><p id="p1">Hello there</p>' +
             '<div style="height:3000px"></div></body></html>';
const events = [];
const send = command => DeviceControl.send(command);
const wait = ms => new Promise(resolve => setTimeout(resolve, ms));
async function until(predicate, what) {
  for (let i = 0; i < 500; i++) {
    if (predicate()) return;
    await wait(20);
  }
  throw new Error('never happened: ' + what);
}
let loads = 0;
let webTag;
AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
  webTag = UIManager.createView('WebContentView', {
    newSource: {html: PAGE},
    pullToRefreshEnabled: true,
    hideKeyboardAccessoryView: true,
    menuItems: [{label: 'Note all', key: 'noteAll'}, {label: 'Note', key: 'note'}],
    onLoadingFinish: () => { loads++; },
    onScroll: e => events.push('scroll ' + Math.round(e.contentOffset.y)),
    onCustomMenuSelection: e => events.push('menu ' + JSON.stringify(e)),
  });
  UIManager.setChildren(rootTag, [webTag]);
  UIManager.setFrame(webTag, {x: 0, y: 0, width: 393, height: 852});
});
(async () => {
  await until(() => webTag !== undefined && loads >= 1, 'the page loads');
  const scrolled = await send({cmd: 'scroll', tag: webTag, x: 0, y: 400});
  await until(() => events.includes('scroll 400'), 'a scroll event at 400');
  await send({cmd: 'scroll', tag: webTag, x: 0, y: 0});
  const pulled = await send({cmd: 'pullToRefresh', tag: webTag});
  await until(() => loads >= 2, 'the page loads again after the pull');
  const keyboard = await send({cmd: 'keyboard', show: true, height: 336});
  const described = await send({cmd: 'describe'});
  await send({cmd: 'keyboard', show: false});
  const selected = await send({cmd: 'selectText', tag: webTag, selector: '#p1'});
  const chosen = await send({cmd: 'chooseEditMenuItem', key: 'note'});
  await until(() => events.some(e => e.startsWith('menu ')), 'the custom menu selection');
  console.log('RESULT ' + JSON.stringify({events, scrolled, pulled, keyboard, described: described.keyboard,
                                          selected, chosen}));
  DeviceControl.exit(0);
})().catch(error => { console.error('FAILED ' + error + ' ' + JSON.stringify(events)); DeviceControl.exit(2); });
)JS";

TEST(WebInteractionZolhostTest, checksScrollPullKeyboardAndEditMenuThroughDeviceControl) {
  TemporaryDirectory directory;
  auto app = directory.path() / "Test.app";
  std::filesystem::create_directories(app);
  std::ofstream(app / "Info.plist") << kInfoPlist;
  std::ofstream(app / "main.jsbundle") << kBundle;
  ChildProcess child({ZOLHOST_PATH, "run", app.string(), "--container", (directory.path() / "container").string(),
                      "--device-data", (directory.path() / "device").string(), "--test", "--timeout", kSafetyTimeout});
  auto line = child.readLineStartingWith("RESULT ");
  int status = child.wait();
  ASSERT_EQ(status, 0) << child.output() << child.errorOutput();
  ASSERT_TRUE(line) << child.output() << child.errorOutput();
  Value result = Value::parse(line->substr(std::string("RESULT ").size()));
  const std::string events = result["events"].dump();

  EXPECT_EQ(result["scrolled"]["ok"], true) << result.dump();
  EXPECT_EQ(result["scrolled"]["contentOffset"]["y"], 400) << result.dump();
  EXPECT_EQ(result["pulled"]["refreshed"], true) << result.dump();
  EXPECT_EQ(result["keyboard"]["shown"], true) << result.dump();
  EXPECT_EQ(result["described"]["accessoryBarShown"], false) << "hidden by hideKeyboardAccessoryView";
  EXPECT_EQ(result["selected"]["selectedText"], "Hello there") << result.dump();
  // The entry whose key is exactly "note", not the first one containing it.
  EXPECT_NE(events.find(R"(menu {\"key\":\"note\",\"label\":\"Note\",\"selectedText\":\"Hello there\"})"),
            std::string::npos)
      << events;
}

}  // namespace
}  // namespace zol::testing
