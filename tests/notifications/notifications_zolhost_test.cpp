// zolhost started from a notification: a script bundle sees the payload in its launch
// options and talks to the device's notification side through DeviceControl. The
// bundle's JSON configuration keeps the messaging layer from registering with APNs at
// launch.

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
constexpr const char* kSafetyTimeout = "60";

constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.zol.mobile.notificationtest</string>
<key>firebase_json_raw</key><string>eyJtZXNzYWdpbmdfaW9zX2F1dG9fcmVnaXN0ZXJfZm9yX3JlbW90ZV9tZXNzYWdlcyI6ZmFsc2V9</string>
</dict></plist>
)";

constexpr const char* kBundle = R"JS(
let started;
const launched = new Promise(resolve => { started = resolve; });
AppRegistry.registerComponent('ZOLMobile', props => started(props.launchOptions));
const send = command => DeviceControl.send(command);
(async () => {
  const launch = await launched;
  const permission = await send({cmd: 'notificationPermission', allow: true});
  const push = await send({cmd: 'push', payload: {aps: {alert: 'Hi'}}});
  const apns = await send({cmd: 'apns', token: '0aFF'});
  const badApns = await send({cmd: 'apns', token: 'xyz'});
  const tap = await send({cmd: 'tapNotification', payload: {aps: {alert: 'Tapped'}, 'gcm.message_id': 'm-2'}});
  const listing = await send({cmd: 'notifications'});
  console.log('RESULT ' + JSON.stringify({launch, permission, push, apns, badApns, tap, listing}));
  DeviceControl.exit(0);
})().catch(error => { console.error('FAILED ' + error); DeviceControl.exit(2); });
)JS";

struct BundleDirectory {
  TemporaryDirectory directory;
  std::filesystem::path app = directory.path() / "Test.app";

  BundleDirectory() {
    std::filesystem::create_directories(app);
    std::ofstream(app / "Info.plist") << kInfoPlist;
    std::ofstream(app / "main.jsbundle") << kBundle;
  }
  std::vector<std::string> run(const std::filesystem::path& launchNotification) const {
    return {ZOLHOST_PATH,        "run",
            app.string(),        "--container",
            (directory.path() / "container").string(),
            "--device-data",     (directory.path() / "device").string(),
            "--test",            "--timeout",
            kSafetyTimeout,      "--launch-notification",
            launchNotification.string()};
  }
};

TEST(NotificationsZolhostTest, ChecksThatALaunchFromANotificationCarriesItsPayloadAndTheDeviceAnswersCommands) {
  BundleDirectory bundle;
  auto tapped = bundle.directory.path() / "tap.json";
  std::ofstream(tapped) << R"({"aps":{"alert":"Open me"},"gcm.message_id":"m-1","extra":"x"})";
  ChildProcess child(bundle.run(tapped));
  auto line = child.readLineStartingWith("RESULT ");
  int status = child.wait();
  ASSERT_EQ(status, 0) << child.output() << child.errorOutput();
  ASSERT_TRUE(line) << child.output() << child.errorOutput();
  Value result = Value::parse(line->substr(std::string("RESULT ").size()));

  EXPECT_EQ(result["launch"]["UIApplicationLaunchOptionsRemoteNotificationKey"]["gcm.message_id"], "m-1");
  EXPECT_EQ(result["permission"]["ok"], false) << "no prompt is showing yet";
  EXPECT_EQ(result["push"]["ok"], false) << "nothing registered the application with APNs";
  EXPECT_EQ(result["apns"], (Value{{"ok", true}, {"nextAnswer", "token"}}));
  EXPECT_EQ(result["badApns"]["ok"], false);
  EXPECT_EQ(result["tap"]["ok"], true);
  EXPECT_EQ(result["tap"]["delivered"], true) << "the messaging layer is the centre's delegate from launch on";
  const Value& listing = result["listing"];
  EXPECT_EQ(listing["authorizationStatus"], "notDetermined");
  EXPECT_EQ(listing["apns"]["registered"], false);
  EXPECT_EQ(listing["apns"]["nextAnswer"], "token");
  EXPECT_EQ(listing["delivered"], Value::array());
  EXPECT_EQ(listing["pending"], Value::array());
}

TEST(NotificationsZolhostTest, ChecksThatALaunchNotificationThatIsNoDictionaryStopsTheStartWithOneLine) {
  BundleDirectory bundle;
  auto notDictionary = bundle.directory.path() / "list.json";
  std::ofstream(notDictionary) << "[1, 2]";
  for (const auto& file : {notDictionary, bundle.directory.path() / "missing.json"}) {
    ChildProcess child(bundle.run(file));
    EXPECT_EQ(child.wait(), 1) << file;
    EXPECT_NE(child.errorOutput().find(file.string()), std::string::npos) << child.errorOutput();
    EXPECT_EQ(std::count(child.errorOutput().begin(), child.errorOutput().end(), '\n'), 1) << child.errorOutput();
  }
}

}  // namespace
}  // namespace zol::testing
