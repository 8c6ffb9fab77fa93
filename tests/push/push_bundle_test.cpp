// A script bundle uses push messaging through zolhost against local messaging and
// installations services: permission, registration, the token, a topic, a push in the
// foreground and one in the background, and an opened notification read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/foundation/crypto.h"
#include "platform/foundation/property_list.h"
#include "platform/testing/child_process.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/fake_messaging_service.h"
#include "platform/testing/temporary_directory.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol {
namespace {

constexpr const char* kBundle = R"JS(
const apps = NativeModules.ServiceApps;
const push = NativeModules.PushMessaging;
const send = command => DeviceControl.send(command);
const events = [];
const waiters = [];
for (const name of ['messaging_message_received', 'messaging_message_received_background',
                    'messaging_notification_opened', 'messaging_token_refresh']) {
  DeviceEventEmitter.addListener('zol_' + name, body => {
    events.push({name, body});
    waiters.splice(0).forEach(wake => wake());
  });
  apps.registerEventListener(name);
}
const nextEvent = async name => {
  for (;;) {
    const found = events.findIndex(event => event.name === name);
    if (found >= 0) return events.splice(found, 1)[0].body;
    await new Promise(wake => waiters.push(wake));
  }
};
const retry = async command => {
  for (let i = 0; i < 200; ++i) {
    const answer = await send(command);
    if (answer.ok) return answer;
    await new Promise(done => setTimeout(done, 10));
  }
  throw new Error('never answered: ' + JSON.stringify(command));
};

AppRegistry.registerComponent('ZOLMobile', () => {
  (async () => {
    const out = {constants: {isAutoInitEnabled: push.isAutoInitEnabled,
                             isDeliveryMetricsExportToBigQueryEnabled: push.isDeliveryMetricsExportToBigQueryEnabled}};
    try { await push.joinTopic('news'); } catch (e) { out.beforeConfigure = e.code; }
    await apps.configureApp({appId: '1:123456789012:ios:abcdef0123456789', messagingSenderId: '123456789012',
                             apiKey: 'AIzaSyA-1234567890_abcdefghijklmnopqrst', projectId: 'zol-push'},
                            {automaticDataCollectionEnabled: true});
    apps.markEventsReady(true);
    push.announceBackgroundHandler();

    const asked = push.askNotificationPermission({alert: true, badge: true, sound: true});
    out.prompt = (await retry({cmd: 'notificationPermission', allow: true})).authorizationStatus;
    out.permission = await asked;
    out.registered = await push.registerDevice();
    out.apnsToken = await push.readPushToken();
    out.token = await push.fetchMessagingToken('[DEFAULT]', '123456789012');
    out.topic = await push.joinTopic('news');

    const shown = await send({cmd: 'push', payload: {aps: {alert: {title: 'Hello', body: 'Foreground'}},
                                                     'gcm.message_id': 'm-1', kind: 'greeting'}});
    out.foreground = await nextEvent('messaging_message_received');
    out.shown = shown.state;

    await send({cmd: 'appState', state: 'background'});
    const woke = await send({cmd: 'push', payload: {aps: {'content-available': 1}, 'gcm.message_id': 'm-2', score: '7'}});
    out.woke = woke.woke;
    out.background = await nextEvent('messaging_message_received_background');

    await send({cmd: 'tapNotification', payload: {aps: {alert: 'Open me'}, 'gcm.message_id': 'm-3', screen: 'offers'}});
    out.opened = await nextEvent('messaging_notification_opened');
    out.opening = await push.readOpeningNotification();
    out.openingAgain = await push.readOpeningNotification();
    out.listing = await send({cmd: 'notifications'});
    out.refreshes = events.filter(event => event.name === 'messaging_token_refresh').map(event => event.body.token);
    console.log('RESULT ' + JSON.stringify(out));
    DeviceControl.exit(0);
  })().catch(e => {
    console.error('FAILED ' + e.code + ' ' + e.message);
    DeviceControl.exit(3);
  });
});
)JS";

TEST(PushBundleTest, ChecksThatABundleAsksRegistersSubscribesAndReceivesPushesThroughZolhost) {
  TemporaryDirectory directory;
  const auto app = directory.path() / "Push.app";
  std::filesystem::create_directories(app);
  const std::string json = R"({"messaging_ios_foreground_presentation_options":["banner","sound"]})";
  ASSERT_TRUE(writePropertyList(
      app / "Info.plist",
      Value{{"CFBundleIdentifier", "com.zol.mobile.pushtest"}, {"firebase_json_raw", crypto::base64Encode(json)}}));
  // The service configuration file the application ships: registration tokens stay
  // fresh only for the application identifier it names.
  ASSERT_TRUE(writePropertyList(app / "GoogleService-Info.plist",
                                Value{{"GOOGLE_APP_ID", "1:123456789012:ios:abcdef0123456789"},
                                      {"GCM_SENDER_ID", "123456789012"},
                                      {"API_KEY", "AIzaSyA-1234567890_abcdefghijklmnopqrst"},
                                      {"PROJECT_ID", "zol-push"},
                                      {"BUNDLE_ID", "com.zol.mobile.pushtest"}}));
  std::ofstream(app / "main.jsbundle") << kBundle;
  FakeInstallationsService installations;
  FakeMessagingService messaging;
  std::ofstream(directory.path() / "device.json")
      << Value{{"network", {{"installations", installations.baseAddress()}, {"messaging", messaging.baseAddress()}}}}
             .dump();

  ChildResult result = runChild({ZOLHOST_PATH, "run", app.string(), "--test", "--timeout", "60", "--container",
                                 (directory.path() / "container").string(), "--device-data",
                                 (directory.path() / "device").string(), "--device",
                                 (directory.path() / "device.json").string()});
  ASSERT_EQ(result.status, 0) << result.output << result.errorOutput;
  const auto line = result.output.find("RESULT ");
  ASSERT_NE(line, std::string::npos) << result.output;
  const Value out = Value::parse(result.output.substr(line + 7, result.output.find('\n', line) - line - 7));

  EXPECT_EQ(out["constants"], (Value{{"isAutoInitEnabled", false}, {"isDeliveryMetricsExportToBigQueryEnabled", false}}));
  EXPECT_EQ(out["beforeConfigure"], "no-default-app");
  EXPECT_EQ(out["prompt"], "authorized");
  EXPECT_EQ(out["permission"], 1);
  EXPECT_EQ(out["registered"], true);
  EXPECT_EQ(out["apnsToken"].get<std::string>().size(), 64u);
  // The client asks for its default token as soon as it has the APNs token, so the
  // script's request may race it; every change reaches the script, the last one last.
  ASSERT_FALSE(out["refreshes"].empty());
  EXPECT_EQ(out["refreshes"].back(), messaging.lastToken());
  EXPECT_NE(std::find(out["refreshes"].begin(), out["refreshes"].end(), out["token"]), out["refreshes"].end())
      << out["token"];
  EXPECT_EQ(out["topic"], nullptr);
  ASSERT_EQ(messaging.requests(FakeMessagingService::Kind::Topic).size(), 1u);

  EXPECT_EQ(out["shown"], "active");
  EXPECT_EQ(out["foreground"],
            (Value{{"notification", {{"title", "Hello"}, {"body", "Foreground"}}}, {"messageId", "m-1"},
                   {"data", {{"kind", "greeting"}}}}));
  EXPECT_EQ(out["woke"], true);
  EXPECT_EQ(out["background"], (Value{{"contentAvailable", true}, {"messageId", "m-2"}, {"data", {{"score", "7"}}}}));
  EXPECT_EQ(out["opened"]["messageId"], "m-3");
  EXPECT_EQ(out["opening"], out["opened"]);
  EXPECT_EQ(out["opening"]["data"], (Value{{"screen", "offers"}}));
  EXPECT_EQ(out["openingAgain"], nullptr);
  const Value& pushes = out["listing"]["pushes"];
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(pushes[0]["presentationOptions"], Value::array({"sound", "banner"}));
  EXPECT_EQ(pushes[0]["shown"], true);
}

}  // namespace
}  // namespace zol
