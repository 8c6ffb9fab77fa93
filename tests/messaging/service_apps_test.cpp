#include <gtest/gtest.h>

#include "messaging/installations/installation_client.h"
#include "messaging/service_log_level.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/property_list.h"
#include "tests/messaging/messaging_fixture.h"

namespace zol::messaging {
namespace {

using testing::CallOutcome;
using testing::MessagingFixture;
using testing::validOptions;

Value namedConfig(const std::string& name) { return Value{{"name", name}}; }

class ServiceAppsTest : public ::testing::Test {
 protected:
  MessagingFixture world_;
};

TEST_F(ServiceAppsTest, ChecksThatConfiguringWithoutANameOrAsDefaultMakesTheDefaultInstanceAndItsMessagingClient) {
  for (const Value& appConfig : {Value::object(), namedConfig("[DEFAULT]")}) {
    MessagingFixture world;
    CallOutcome outcome = world.call("configureApp", {validOptions(), appConfig});
    ASSERT_TRUE(outcome.resolved) << outcome.message;
    EXPECT_EQ(*outcome.resolved, (Value{{"options",
                                         {{"apiKey", testing::kApiKey},
                                          {"appId", testing::kAppId},
                                          {"projectId", testing::kProjectId},
                                          {"messagingSenderId", testing::kSenderId}}},
                                        {"appConfig", {{"name", "[DEFAULT]"}, {"automaticDataCollectionEnabled", false}}}}));
    auto client = world.layer().messagingClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->senderId(), testing::kSenderId);
    EXPECT_EQ(client->appId(), testing::kAppId);
    EXPECT_NE(client->installations(), nullptr);
    EXPECT_EQ(world.registry().defaultApp()->options().text(option_keys::kBundleId), std::string(kTestBundleIdentifier));
  }
}

TEST_F(ServiceAppsTest, ChecksThatASecondConfigurationIsRejectedWithTheRegistryMessage) {
  ASSERT_TRUE(world_.call("configureApp", {validOptions(), Value::object()}).resolved);
  CallOutcome again = world_.call("configureApp", {validOptions(), namedConfig("[DEFAULT]")});
  ASSERT_TRUE(again.rejected());
  EXPECT_EQ(again.code, kRegistryExceptionName);
  EXPECT_EQ(again.message, "Default app has already been configured.");
  EXPECT_EQ(again.userInfo["fatal"], true);

  ASSERT_TRUE(world_.call("configureApp", {validOptions(), namedConfig("second")}).resolved);
  CallOutcome named = world_.call("configureApp", {validOptions(), namedConfig("second")});
  EXPECT_EQ(named.message, "App named second has already been configured.");
}

struct NameCase {
  const char* name;
  const char* rejection;  // empty: accepted
};

class InstanceNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(InstanceNameTest, ChecksTheNameRule) {
  MessagingFixture world;
  CallOutcome outcome = world.call("configureApp", {validOptions(), namedConfig(GetParam().name)});
  if (std::string(GetParam().rejection).empty()) {
    ASSERT_TRUE(outcome.resolved) << outcome.message;
    EXPECT_EQ((*outcome.resolved)["appConfig"]["name"], GetParam().name);
    EXPECT_NE(world.layer().resolve(GetParam().name), nullptr);
  } else {
    ASSERT_TRUE(outcome.rejected());
    EXPECT_EQ(outcome.message, GetParam().rejection);
    EXPECT_EQ(world.layer().resolve(GetParam().name), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstanceNameTest,
    ::testing::Values(NameCase{"secondary-app_2", ""}, NameCase{"Ünïcödé名前", ""}, NameCase{"", "Name cannot be empty."},
                      NameCase{"with blank", registry_messages::kBadName.data()},
                      NameCase{"dotted.name", registry_messages::kBadName.data()},
                      NameCase{"../escape", registry_messages::kBadName.data()}));

TEST_F(ServiceAppsTest, ChecksTheDataCollectionSwitchThroughConfigurationSettingAndDefaults) {
  Value on{{"name", "on"}, {"automaticDataCollectionEnabled", true}};
  Value off{{"name", "off"}, {"automaticDataCollectionEnabled", false}};
  EXPECT_EQ((*world_.call("configureApp", {validOptions(), on}).resolved)["appConfig"]["automaticDataCollectionEnabled"], true);
  EXPECT_EQ((*world_.call("configureApp", {validOptions(), off}).resolved)["appConfig"]["automaticDataCollectionEnabled"], false);
  EXPECT_EQ(world_.test().standardUserDefaults().objectForKey("/google/firebase/global_data_collection_enabled:off"),
            Value(false));

  world_.call("setDataCollection", {"off", true});
  EXPECT_TRUE(world_.layer().dataCollectionEnabled(*world_.layer().resolve("off")));
  world_.call("setDataCollection", {"nobody", true});  // resolves to none: nothing happens

  // Deleting the instance deletes its entry; then the property list's default decides.
  ASSERT_TRUE(world_.call("removeApp", {"off"}).resolved);
  EXPECT_EQ(world_.test().standardUserDefaults().objectForKey("/google/firebase/global_data_collection_enabled:off"),
            std::nullopt);
}

TEST_F(ServiceAppsTest, ChecksThatOptionsGivenAsNullStayUnsetAndOnlySetOnesAreShown) {
  Value options = validOptions();
  options["databaseURL"] = nullptr;
  options["storageBucket"] = "bucket";
  options["iosClientId"] = "client";
  options["iosBundleId"] = "com.other.bundle";
  options["authDomain"] = "zol.example";
  Value record = *world_.call("configureApp", {options, namedConfig("shown")}).resolved;
  EXPECT_FALSE(record["options"].contains("databaseURL"));
  EXPECT_EQ(record["options"]["storageBucket"], "bucket");
  EXPECT_EQ(record["options"]["clientId"], "client");
  EXPECT_EQ(record["options"]["authDomain"], "zol.example");
  EXPECT_EQ(world_.layer().resolve("shown")->options().text(option_keys::kBundleId), "com.other.bundle");
}

TEST_F(ServiceAppsTest, ChecksThatAnOptionOfTheWrongTypeIsRejectedAndConfiguresNothing) {
  Value options = validOptions();
  options["storageBucket"] = 42;
  CallOutcome outcome = world_.call("configureApp", {options, namedConfig("typed")});
  ASSERT_TRUE(outcome.rejected());
  EXPECT_EQ(outcome.message, "The option storageBucket must be a text.");
  EXPECT_EQ(world_.layer().resolve("typed"), nullptr);
}

TEST_F(ServiceAppsTest, ChecksThatAnInvalidAppIdLeavesANamedInstanceUnregisteredButTheDefaultInPlace) {
  Value options = validOptions();
  options["appId"] = "1:123:android:abc";
  CallOutcome named = world_.call("configureApp", {options, namedConfig("bad")});
  EXPECT_EQ(named.message, registry_messages::kBadAppId);
  EXPECT_EQ(world_.layer().resolve("bad"), nullptr);
  EXPECT_TRUE(world_.call("configureApp", {validOptions(), namedConfig("bad")}).resolved);

  CallOutcome first = world_.call("configureApp", {options, Value::object()});
  EXPECT_EQ(first.message, registry_messages::kBadAppId);
  EXPECT_NE(world_.layer().resolve("[DEFAULT]"), nullptr);
  EXPECT_EQ(world_.layer().messagingClient(), nullptr);
  // Reachable as the default, not listed.
  EXPECT_EQ(world_.module().constants()["NATIVE_FIREBASE_APPS"].size(), 1u);
  CallOutcome second = world_.call("configureApp", {validOptions(), Value::object()});
  EXPECT_EQ(second.message, "Default app has already been configured.");
}

TEST_F(ServiceAppsTest, ChecksThatAMissingSenderIdFailsTheMessagingClientButKeepsTheDefaultRegistered) {
  Value options = validOptions();
  options.erase("messagingSenderId");
  CallOutcome outcome = world_.call("configureApp", {options, Value::object()});
  ASSERT_TRUE(outcome.rejected());
  EXPECT_EQ(outcome.code, kMessagingExceptionName);
  EXPECT_EQ(outcome.message, kMissingSenderIdReason);
  EXPECT_EQ(world_.layer().messagingClient(), nullptr);
  EXPECT_EQ(world_.module().constants()["NATIVE_FIREBASE_APPS"][0]["appConfig"]["name"], "[DEFAULT]");
}

TEST_F(ServiceAppsTest, ChecksThatAnApiKeyTheInstallationClientCannotUseFailsTheDefaultConfiguration) {
  Value options = validOptions();
  options["apiKey"] = "short";
  CallOutcome outcome = world_.call("configureApp", {options, Value::object()});
  ASSERT_TRUE(outcome.rejected());
  EXPECT_EQ(outcome.code, kInstallationsExceptionName);
  EXPECT_EQ(outcome.message, "API Key length must be 39 characters");
  // A named instance gets no messaging client, so it needs no installation yet.
  EXPECT_TRUE(world_.call("configureApp", {options, namedConfig("keyless")}).resolved);
}

TEST_F(ServiceAppsTest, ChecksThatRemoveAppResolvesNullForUnknownNamesAndDropsTheDefaultsClient) {
  CallOutcome unknown = world_.call("removeApp", {"nobody"});
  ASSERT_TRUE(unknown.resolved);
  EXPECT_TRUE(unknown.resolved->is_null());

  NotificationCenter::Observation observation = world_.test().notificationCenter().addObserver(
      std::string(kServiceAppDeletedNotification), [](const Notification&) {});
  ASSERT_TRUE(world_.call("configureApp", {validOptions(), Value::object()}).resolved);
  ASSERT_NE(world_.layer().messagingClient(), nullptr);
  ASSERT_TRUE(world_.call("removeApp", {"[DEFAULT]"}).resolved);
  EXPECT_EQ(world_.layer().messagingClient(), nullptr);
  EXPECT_EQ(world_.registry().defaultApp(), nullptr);
  EXPECT_TRUE(world_.module().constants()["NATIVE_FIREBASE_APPS"].empty());
  // The default can be configured afresh.
  EXPECT_TRUE(world_.call("configureApp", {validOptions(), Value::object()}).resolved);
}

TEST_F(ServiceAppsTest, ChecksThatPreferencesAreWrittenReadAndErased) {
  ASSERT_TRUE(world_.call("writePreferenceFlag", {"flag", true}).resolved);
  ASSERT_TRUE(world_.call("writePreferenceText", {"text", "value"}).resolved);
  Value preferences = *world_.call("readPreferences").resolved;
  EXPECT_EQ(preferences["flag"], true);
  EXPECT_EQ(preferences["text"], "value");
  // Written through to the suite's file.
  auto stored = readPropertyList(world_.test().container().directory(SearchPathDirectory::Preferences) /
                                 (std::string(kPreferencesSuiteName) + ".plist"));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["text"], "value");

  ASSERT_TRUE(world_.call("erasePreferences").resolved);
  EXPECT_EQ(*world_.call("readPreferences").resolved, Value::object());
}

TEST_F(ServiceAppsTest, ChecksThatTheEventOperationsDriveTheChannel) {
  CallOutcome echoed = world_.call("echoEvent", {"ping", Value{{"n", 1}}});
  EXPECT_EQ(*echoed.resolved, (Value{{"n", 1}}));
  EXPECT_EQ(*world_.call("readEventListeners").resolved,
            (Value{{"listeners", 0}, {"queued", 1}, {"events", Value::object()}}));

  world_.call("markEventsReady", {true});
  world_.call("registerEventListener", {"ping"});
  world_.call("listenerAdded", {"ping"});
  world_.call("listenersRemoved", {3});
  ASSERT_EQ(world_.runtime().events.size(), 0u);  // the flush on ready dropped it: nobody listened then

  world_.call("echoEvent", {"ping", Value{{"n", 2}}});
  ASSERT_EQ(world_.runtime().events.size(), 1u);
  EXPECT_EQ(world_.runtime().events[0].first, "zol_ping");
  world_.call("unregisterEventListener", {"ping", true});
  EXPECT_EQ((*world_.call("readEventListeners").resolved)["listeners"], 0);

  // The runtime going away resets the channel.
  world_.call("registerEventListener", {"ping"});
  world_.module().invalidate();
  EXPECT_EQ(world_.events().listenerSummary()["listeners"], 0);
}

// Configuration sources ---------------------------------------------------------------------

struct JsonCase {
  const char* label;
  std::optional<Value> entry;  // Info.plist firebase_json_raw
  Value expected;
  std::string expectedText;
};

Value base64Of(const std::string& text) { return crypto::base64Encode(text); }

class JsonConfigurationTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonConfigurationTest, ChecksTheDecodedConfigurationAndItsText) {
  TestEnvironment::Options options;
  if (GetParam().entry) options.info["firebase_json_raw"] = *GetParam().entry;
  MessagingFixture world(std::move(options));
  EXPECT_EQ(*world.call("readJsonConfig").resolved, GetParam().expected);
  EXPECT_EQ(world.module().constants()["FIREBASE_RAW_JSON"], GetParam().expectedText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonConfigurationTest,
    ::testing::Values(
        JsonCase{"Absent", std::nullopt, Value::object(), "{}"},
        JsonCase{"Valid", base64Of(R"({"app_log_level":"debug","messaging_ios_auto_register_for_remote_messages":false})"),
                 Value{{"app_log_level", "debug"}, {"messaging_ios_auto_register_for_remote_messages", false}},
                 R"({"app_log_level":"debug","messaging_ios_auto_register_for_remote_messages":false})"},
        JsonCase{"NotBase64", Value("%%% not base64 %%%"), Value::object(), "{}"},
        JsonCase{"Base64OfNonJson", base64Of("not json at all"), Value::object(), "{}"},
        JsonCase{"Base64OfAnArray", base64Of("[1,2]"), Value::object(), "{}"},
        JsonCase{"NotAText", Value(12), Value::object(), "{}"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ServiceAppsSourcesTest, ChecksThatMetadataKeepsOnlyPrefixedKeysAndTheLogLevelIsAppliedOnCreation) {
  TestEnvironment::Options options;
  options.info["zolmessaging_messaging_android_headless"] = true;
  options.info["zolmessaging_channel"] = "general";
  options.info["unrelated"] = "x";
  options.info["firebase_json_raw"] = base64Of(R"({"app_log_level":"warn"})");
  service_log::setLevel(ServiceLogLevel::Notice);
  MessagingFixture world(std::move(options));
  EXPECT_EQ(service_log::level(), ServiceLogLevel::Warning);
  EXPECT_EQ(*world.call("readMetadata").resolved,
            (Value{{"zolmessaging_messaging_android_headless", true}, {"zolmessaging_channel", "general"}}));
  world.call("setServiceLogLevel", {"verbose"});
  EXPECT_EQ(service_log::level(), ServiceLogLevel::Debug);
  service_log::setLevel(ServiceLogLevel::Notice);
}

TEST(ServiceAppsSourcesTest, ChecksTheDefaultOptionsFromGoogleServiceInfo) {
  {
    MessagingFixture world;
    world.test().writeBundleFile("GoogleService-Info.plist", *serializePropertyList(Value{{"GCM_SENDER_ID", "42"}}));
    ASSERT_TRUE(world.layer().configuration().defaultOptions());
    EXPECT_EQ(world.layer().configuration().defaultOptions()->text(option_keys::kSenderId), "42");
  }
  {
    MessagingFixture world;
    world.test().writeBundleFile("GoogleService-Info.plist", *serializePropertyList(Value::array({"not", "a dict"})));
    EXPECT_FALSE(world.layer().configuration().defaultOptions());
  }
  {
    MessagingFixture world;
    world.test().writeBundleFile("GoogleService-Info.plist", "<plist>broken");
    EXPECT_FALSE(world.layer().configuration().defaultOptions());
  }
}

struct AutoInitCase {
  const char* label;
  std::optional<bool> stored;
  std::optional<bool> infoFlag;
  std::optional<bool> dataCollectionDefault;
  bool expected;
};

class AutoInitTest : public ::testing::TestWithParam<AutoInitCase> {};

TEST_P(AutoInitTest, ChecksWhichSourceDecidesTheAutoInitSwitch) {
  const AutoInitCase& c = GetParam();
  TestEnvironment::Options options;
  if (c.infoFlag) options.info["FirebaseMessagingAutoInitEnabled"] = *c.infoFlag;
  if (c.dataCollectionDefault) options.info["FirebaseDataCollectionDefaultEnabled"] = *c.dataCollectionDefault;
  MessagingFixture world(std::move(options));
  if (c.stored) world.test().standardUserDefaults().setObject(kAutoInitEnabledKey, *c.stored);
  ASSERT_TRUE(world.call("configureApp", {validOptions(), Value::object()}).resolved);
  // configureApp stored this instance's switch; forget it so the property-list default shows.
  world.test().standardUserDefaults().removeObject("/google/firebase/global_data_collection_enabled:__ZOL DEFAULT__");
  EXPECT_EQ(world.layer().messagingClient()->autoInitEnabled(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoInitTest,
                         ::testing::Values(AutoInitCase{"StoredWins", false, true, true, false},
                                           AutoInitCase{"InfoFlagNext", std::nullopt, false, true, false},
                                           AutoInitCase{"DataCollectionDefaultLast", std::nullopt, std::nullopt, false, false},
                                           AutoInitCase{"TrueWithNothingSet", std::nullopt, std::nullopt, std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MessagingClientTest, ChecksThatTurningAutoInitOnRunsTheHandlerOnlyOnTheChangeFromOff) {
  MessagingFixture world;
  ASSERT_TRUE(world.call("configureApp", {validOptions(), Value::object()}).resolved);
  auto client = world.layer().messagingClient();
  int turnedOn = 0;
  client->setAutoInitTurnedOnHandler([&] { ++turnedOn; });
  client->setAutoInitEnabled(false);
  client->setAutoInitEnabled(true);
  client->setAutoInitEnabled(true);
  EXPECT_EQ(turnedOn, 1);
  EXPECT_EQ(world.test().standardUserDefaults().objectForKey(kAutoInitEnabledKey), Value(true));

  client->setApnsToken(std::string("\x0a\xff", 2), ApnsTokenType::Production);
  EXPECT_EQ(client->apnsToken(), std::string("\x0a\xff", 2));
  EXPECT_EQ(client->apnsTokenType(), ApnsTokenType::Production);
}

}  // namespace
}  // namespace zol::messaging
