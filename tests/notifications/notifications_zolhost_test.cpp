// zolhost started from a notification: a script bundle sees the payload in its launch
// options and talks to the device's notification side through DeviceControl. The
// bundle's JSON configuration keeps the messaging layer from registering with APNs at
// launch.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/testing/child_process.h"
#include "platform/testing/zolhost_test_app.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing {
namespace {

// The script waits until the root component is rendered, as its props bring the launch options.
// Then it sends its commands one after another: the bad token follows the good one to show that it
// changes nothing, and the listing comes last to show the sum of all. A refused command resolves
// with ok false and does not throw, so the script still reaches its RESULT line. Exit status 2
// marks an unexpected error.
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

constexpr const char* kIdentifier = "com.zol.mobile.notificationtest";
// The messaging layer's JSON configuration with automatic APNs registration off.
constexpr const char* kNoAutoRegistration =
    "<key>firebase_json_raw</key><string>eyJtZXNzYWdpbmdfaW9zX2F1dG9fcmVnaXN0ZXJfZm9yX3JlbW90ZV9tZXNzYWdlcyI6ZmFsc2V9</string>";

// The notification is handed over as the path of a JSON file, not as text on the command line.
std::vector<std::string> launchedBy(const ZolhostTestApp& app, const std::filesystem::path& notification) {
  return app.runArguments(ZOLHOST_PATH, {"--launch-notification", notification.string()});
}

TEST(NotificationsZolhostTest, ChecksThatALaunchFromANotificationCarriesItsPayloadAndTheDeviceAnswersCommands) {
  ZolhostTestApp app(kIdentifier, kBundle, kNoAutoRegistration);
  auto tapped = app.root() / "tap.json";
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the process that reads it starts.
  std::ofstream(tapped) << R"({"aps":{"alert":"Open me"},"gcm.message_id":"m-1","extra":"x"})";
  auto run = runUntilResult(launchedBy(app, tapped));
  // Both checks stop the test, since the reference below would otherwise point into an empty
  // result. They print the transcript because the cause lies in the other process.
  ASSERT_EQ(run.status, 0) << run.transcript();
  ASSERT_TRUE(run.result) << run.transcript();
  const Value& result = *run.result;

  EXPECT_EQ(result["launch"]["UIApplicationLaunchOptionsRemoteNotificationKey"]["gcm.message_id"], "m-1");
  EXPECT_EQ(result["permission"]["ok"], false) << "no prompt is showing yet";
  EXPECT_EQ(result["push"]["ok"], false) << "nothing registered the application with APNs";
  EXPECT_EQ(result["apns"], (Value{{"ok", true}, {"nextAnswer", "token"}}));
  EXPECT_EQ(result["badApns"]["ok"], false);
  EXPECT_EQ(result["tap"]["ok"], true);
  EXPECT_EQ(result["tap"]["delivered"], true) << "the messaging layer is the centre's delegate from launch on";
  const Value& listing = result["listing"];
  // The permission command was refused for want of a prompt, so it left the status untouched.
  EXPECT_EQ(listing["authorizationStatus"], "notDetermined");
  EXPECT_EQ(listing["apns"]["registered"], false);
  // Still the answer chosen by the valid command: the refused token did not clear or replace it.
  EXPECT_EQ(listing["apns"]["nextAnswer"], "token");
  // The push was refused, and a tap given by payload leaves no entry behind.
  EXPECT_EQ(listing["delivered"], Value::array());
  EXPECT_EQ(listing["pending"], Value::array());
}

TEST(NotificationsZolhostTest, ChecksThatALaunchNotificationThatIsNoDictionaryStopsTheStartWithOneLine) {
  ZolhostTestApp app(kIdentifier, kBundle, kNoAutoRegistration);
  auto notDictionary = app.root() / "list.json";
  std::ofstream(notDictionary) << "[1, 2]";
  // One file is valid JSON but a list, the other was never created. Both must end the start in the
  // same way: status 1 and a single line that names the file.
  for (const auto& file : {notDictionary, app.root() / "missing.json"}) {
    ChildProcess child(launchedBy(app, file));
    // Waits for the exit first, so the error output read below is complete.
    EXPECT_EQ(child.wait(), 1) << file;
    EXPECT_NE(child.errorOutput().find(file.string()), std::string::npos) << child.errorOutput();
    EXPECT_EQ(std::count(child.errorOutput().begin(), child.errorOutput().end(), '\n'), 1) << child.errorOutput();
  }
}

}  // namespace
}  // namespace zol::testing
