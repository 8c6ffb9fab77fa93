// A script bundle configures the default instance and reads the configuration sources
// through zolhost, as an application's developer would run it.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/crypto.h"
#include "platform/foundation/property_list.h"
#include "platform/testing/child_process.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/temporary_directory.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol {
namespace {

constexpr const char* kBundle = R"JS(
AppRegistry.registerComponent("ZOLMobile", () => {
  const apps = NativeModules.ServiceApps;
  const out = {rawJson: apps.FIREBASE_RAW_JSON, appsBefore: apps.NATIVE_FIREBASE_APPS};
  (async () => {
    out.record = await apps.configureApp(
        {appId: "1:123456789012:ios:abcdef0123456789", messagingSenderId: "123456789012",
         apiKey: "AIzaSyA-1234567890_abcdefghijklmnopqrst", projectId: "zol-bundle", databaseURL: null},
        {name: "[DEFAULT]", automaticDataCollectionEnabled: true});
    try {
      await apps.configureApp({appId: "1:1:ios:a"}, {});
    } catch (e) {
      out.again = {code: e.code, message: e.message, userInfo: e.userInfo};
    }
    out.metadata = await apps.readMetadata();
    out.json = await apps.readJsonConfig();
    await apps.writePreferenceText("greeting", "hello");
    await apps.writePreferenceFlag("enabled", true);
    out.preferences = await apps.readPreferences();
    DeviceEventEmitter.addListener("zol_ping", (body) => { out.ping = body; });
    apps.registerEventListener("ping");
    apps.markEventsReady(true);
    await apps.echoEvent("ping", {n: 1});
    setTimeout(() => {
      console.log("RESULT " + JSON.stringify(out));
      DeviceControl.exit(0);
    }, 0);
  })().catch((e) => {
    console.error("FAILED " + e.code + " " + e.message);
    DeviceControl.exit(3);
  });
});
)JS";

TEST(ServiceAppsBundleTest, ChecksThatABundleConfiguresTheDefaultAppAndReadsItsConfiguration) {
  TemporaryDirectory directory;
  const auto app = directory.path() / "Bundle.app";
  std::filesystem::create_directories(app);
  const std::string json = R"({"app_log_level":"warn","messaging_ios_foreground_presentation_options":["badge"]})";
  Value info{{"CFBundleIdentifier", "com.zol.mobile.bundletest"},
             {"firebase_json_raw", crypto::base64Encode(json)},
             {"zolmessaging_channel", "general"}};
  ASSERT_TRUE(writePropertyList(app / "Info.plist", info));
  std::ofstream(app / "main.jsbundle") << kBundle;
  FakeInstallationsService installations;
  std::ofstream(directory.path() / "device.json")
      << Value{{"network", {{"installations", installations.baseAddress()}}}}.dump();

  ChildResult result = runChild({ZOLHOST_PATH, "run", app.string(), "--test", "--timeout", "60", "--container",
                                 (directory.path() / "container").string(), "--device-data",
                                 (directory.path() / "device").string(), "--device",
                                 (directory.path() / "device.json").string()});
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  const auto line = result.output.find("RESULT ");
  ASSERT_NE(line, std::string::npos) << result.output;
  const Value out = Value::parse(result.output.substr(line + 7, result.output.find('\n', line) - line - 7));

  EXPECT_EQ(out["rawJson"], json);
  EXPECT_EQ(out["appsBefore"], Value::array());
  EXPECT_EQ(out["record"]["appConfig"], (Value{{"name", "[DEFAULT]"}, {"automaticDataCollectionEnabled", true}}));
  EXPECT_EQ(out["record"]["options"]["projectId"], "zol-bundle");
  EXPECT_FALSE(out["record"]["options"].contains("databaseURL"));
  EXPECT_EQ(out["again"]["message"], "Default app has already been configured.");
  EXPECT_EQ(out["again"]["userInfo"]["fatal"], true);
  EXPECT_EQ(out["metadata"], (Value{{"zolmessaging_channel", "general"}}));
  EXPECT_EQ(out["json"]["messaging_ios_foreground_presentation_options"], Value::array({"badge"}));
  EXPECT_EQ(out["preferences"]["greeting"], "hello");
  EXPECT_EQ(out["preferences"]["enabled"], true);
  EXPECT_EQ(out["ping"], (Value{{"n", 1}}));
}

}  // namespace
}  // namespace zol
