// Device registration against local messaging and installations services: check-in,
// tokens, their freshness and deletion, the APNs token, and the repeat schedule.
#include "messaging/registration/registration_client.h"

#include <gtest/gtest.h>

#include "messaging/registration/checkin_store.h"
#include "messaging/registration/token_store.h"
#include "platform/foundation/file_system.h"
#include "platform/foundation/property_list.h"
#include "platform/keychain.h"
#include "platform/log.h"
#include "platform/network_reachability.h"
#include "platform/testing/control_harness.h"
#include "tests/messaging/messaging_fixture.h"
#include "tests/messaging/registration_world.h"

namespace zol::messaging::testing {
namespace {

using Kind = FakeMessagingService::Kind;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr long code(RegistrationErrorCode value) { return static_cast<long>(value); }

std::string formField(const FakeHttpService::Request& request, const std::string& name) {
  return FakeMessagingService::field(FakeMessagingService::formOf(request), name).value_or("<absent>");
}

std::vector<std::string> formNames(const FakeHttpService::Request& request) {
  std::vector<std::string> names;
  for (const auto& [name, value] : FakeMessagingService::formOf(request)) names.push_back(name);
  return names;
}

class RegistrationClientTest : public ::testing::Test {
 protected:
  // The installation identifier the token carries.
  std::string installationId() {
    auto creates = world_.installations().requests(FakeInstallationsService::Kind::Create);
    if (creates.empty()) return {};
    return Value::parse(creates.back().body)["fid"].get<std::string>();
  }

  RegistrationWorld world_;
};

TEST_F(RegistrationClientTest, ChecksThatTheFirstApnsTokenChecksInAndFetchesTheDefaultTokenWithTheExactRequests) {
  world_.supplyApnsToken(bytes("01ab"), ApnsTokenType::Production);

  auto checkins = world_.messaging().requests(Kind::Checkin);
  ASSERT_EQ(checkins.size(), 1u);
  EXPECT_EQ(checkins[0].header("content-type"), "application/json");
  const DeviceProfile& device = world_.test().device();
  Value expected{{"checkin",
                  {{"iosbuild", {{"model", device.model}, {"os_version", "IOS_" + device.systemVersion}}},
                   {"type", 2},
                   {"user_number", 0},
                   {"last_checkin_msec", 0}}},
                 {"fragment", 0},
                 {"locale", "en-US"},
                 {"version", 2},
                 {"digest", ""},
                 {"time_zone", device.timeZone},
                 {"user_serial_number", 0},
                 {"id", 0},
                 {"security_token", 0}};
  EXPECT_EQ(Value::parse(checkins[0].body), expected);

  auto fetches = world_.fetches();
  ASSERT_EQ(fetches.size(), 1u);
  const auto& fetch = fetches[0];
  const CheckinRecord checkin = CheckinStore(world_.environment().keychain, {}).load();
  ASSERT_TRUE(checkin.hasCredentials());
  EXPECT_EQ(fetch.header("Authorization"), "AidLogin " + checkin.deviceId + ":" + checkin.secret);
  EXPECT_EQ(fetch.header("app"), std::string(kTestBundleIdentifier));
  EXPECT_EQ(fetch.header("info"), "zol-version-info-1");
  EXPECT_EQ(fetch.header("x-goog-firebase-installations-auth"), world_.installations().lastAuthToken());
  EXPECT_EQ(formNames(fetch), (std::vector<std::string>{"X-osv", "device", "X-scope", "plat", "app", "app_ver", "X-cliv",
                                                         "sender", "X-subtype", "appid", "apns_token", "gmp_app_id"}));
  EXPECT_EQ(formField(fetch, "X-osv"), device.systemVersion);
  EXPECT_EQ(formField(fetch, "device"), checkin.deviceId);
  EXPECT_EQ(formField(fetch, "X-scope"), "*");
  EXPECT_EQ(formField(fetch, "plat"), "2");
  EXPECT_EQ(formField(fetch, "app_ver"), "");
  EXPECT_EQ(formField(fetch, "X-cliv"), "fiid-12.10.0");
  EXPECT_EQ(formField(fetch, "sender"), kSenderId);
  EXPECT_EQ(formField(fetch, "X-subtype"), kSenderId);
  EXPECT_EQ(formField(fetch, "appid"), installationId());
  EXPECT_EQ(formField(fetch, "apns_token"), "p_01ab");
  EXPECT_EQ(formField(fetch, "gmp_app_id"), kAppId);

  const std::string token = world_.messaging().lastToken();
  EXPECT_TRUE(token.starts_with(installationId() + ":"));
  EXPECT_EQ(world_.defaultTokenChanges(), (std::vector<std::optional<std::string>>{token}));
  EXPECT_EQ(world_.registration().cachedDefaultToken(), token);
  auto stored = TokenStore(world_.environment().keychain).find(kSenderId, "*");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->token, token);
  EXPECT_EQ(stored->apns, (ApnsInfo{bytes("01ab"), false}));

  // The check-in's details sit in a file kept out of backups; its secret does not.
  const auto file = world_.test().container().directory(SearchPathDirectory::ApplicationSupport) /
                    "com.zol.messaging" / kCheckinFileName;
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::isExcludedFromBackup(file).value_or(false), true);
  EXPECT_EQ(fs::readFile(file)->find(checkin.secret), std::string::npos);
  auto details = readPropertyList(file);
  ASSERT_TRUE(details);
  EXPECT_EQ((*details)["versionInfo"], "zol-version-info-1");
  EXPECT_EQ((*details)["settings"], (Value{{"gcm_secure_mode", "1"}}));
}

TEST_F(RegistrationClientTest, ChecksThatATokenRequestBeforeAnyApnsTokenFailsWith505AndSendsNothing) {
  auto token = world_.token(kSenderId);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().domain, kMessagingClientErrorDomain);
  EXPECT_EQ(token.error().code, 505);
  EXPECT_EQ(token.error().message, "No APNS token specified before fetching FCM Token");
  EXPECT_EQ(world_.messaging().http().requestCount(), 0u);

  auto noSender = world_.token("");
  ASSERT_FALSE(noSender);
  EXPECT_EQ(noSender.error().code, 502);
  EXPECT_EQ(noSender.error().message,
            "Couldn't fetch token because a Sender ID was not supplied. A valid Sender ID is required to fetch an FCM "
            "token");
}

TEST_F(RegistrationClientTest, ChecksThatCompletionsAndTheTokenSignalWaitForTheMainQueue) {
  world_.supplyApnsToken(bytes("01ab"));
  std::optional<Expected<std::string>> result;
  world_.registration().obtainSenderToken("555", [&](Expected<std::string> token) { result.emplace(std::move(token)); });
  // Everything but the main queue runs until idle.
  for (bool ran = true; ran;) {
    ran = false;
    for (const auto& queue : world_.dispatch().serialQueues()) ran = queue->runUntilIdle() > 0 || ran;
    ran = world_.dispatch().global().runUntilIdle() > 0 || ran;
  }
  EXPECT_FALSE(result);
  EXPECT_GT(world_.dispatch().main().pendingTasks(), 0u);
  world_.dispatch().drain();
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
}

TEST_F(RegistrationClientTest, ChecksThatACachedTokenIsReusedWithinSevenDaysAndRefetchedWhenItIsNoLongerFresh) {
  world_.supplyApnsToken(bytes("01ab"));
  const std::string first = world_.messaging().lastToken();
  ASSERT_EQ(world_.fetches().size(), 1u);

  world_.dispatch().advance(hours(24 * 7 - 1));
  auto reused = world_.token(kSenderId);
  ASSERT_TRUE(reused) << reused.error().describe();
  EXPECT_EQ(*reused, first);
  EXPECT_EQ(world_.fetches().size(), 1u);
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 1u);

  // A new application version makes it stale.
  world_.test().setInfoValue("CFBundleShortVersionString", "2.0");
  auto refetched = world_.token(kSenderId);
  ASSERT_TRUE(refetched);
  EXPECT_NE(*refetched, first);
  ASSERT_EQ(world_.fetches().size(), 2u);
  EXPECT_EQ(formField(world_.fetches()[1], "app_ver"), "2.0");
  EXPECT_EQ(world_.defaultTokenChanges().back(), *refetched);

  // Seven days on, the check-in and the token are both renewed first.
  world_.dispatch().advance(hours(24 * 7));
  auto renewed = world_.token(kSenderId);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 2u);
  EXPECT_EQ(world_.fetches().size(), 3u);
  auto second = Value::parse(world_.messaging().requests(Kind::Checkin)[1].body);
  EXPECT_NE(second["id"], 0);  // the device presents the check-in it has
  EXPECT_GT(second["checkin"]["last_checkin_msec"].get<std::int64_t>(), 0);
  EXPECT_EQ(second["digest"], "digest-1");
  EXPECT_EQ(world_.messaging().deviceCount(), 1u);
}

TEST_F(RegistrationClientTest, ChecksThatAChangedLanguageChecksInAgainAndRefetchesTheToken) {
  world_.supplyApnsToken(bytes("01ab"));
  world_.test().device().preferredLanguages = {"fr-FR", "en-US"};
  auto token = world_.token(kSenderId);
  ASSERT_TRUE(token);
  auto checkins = world_.messaging().requests(Kind::Checkin);
  ASSERT_EQ(checkins.size(), 2u);
  EXPECT_EQ(Value::parse(checkins[1].body)["locale"], "fr-FR");
  EXPECT_EQ(world_.fetches().size(), 2u);
  EXPECT_EQ(world_.standardDefaults().objectForKey(kRegistrationLocaleKey), Value("fr-FR"));

  // Settled in the new language, the token is fresh again.
  ASSERT_TRUE(world_.token(kSenderId));
  EXPECT_EQ(world_.fetches().size(), 2u);
}

TEST_F(RegistrationClientTest, ChecksThatANewApnsTokenReplacesTheTokensFetchedForTheOldOne) {
  world_.supplyApnsToken(bytes("01ab"));
  ASSERT_TRUE(world_.token("555"));  // a second sender's token
  ASSERT_EQ(world_.fetches().size(), 2u);

  world_.supplyApnsToken(bytes("01ab"), ApnsTokenType::Sandbox);  // same bytes: ignored
  EXPECT_EQ(world_.fetches().size(), 2u);

  world_.supplyApnsToken(bytes("ff00"), ApnsTokenType::Sandbox);
  auto fetches = world_.fetches();
  ASSERT_EQ(fetches.size(), 4u);
  std::set<std::string> senders{formField(fetches[2], "sender"), formField(fetches[3], "sender")};
  EXPECT_EQ(senders, (std::set<std::string>{kSenderId, "555"}));
  EXPECT_EQ(formField(fetches[2], "apns_token"), "s_ff00");
  EXPECT_EQ(formField(fetches[3], "apns_token"), "s_ff00");
  for (const auto& record : TokenStore(world_.environment().keychain).all())
    EXPECT_EQ(record.apns, (ApnsInfo{bytes("ff00"), true})) << record.sender;
  EXPECT_EQ(world_.defaultTokenChanges().size(), 2u);

  // Asked without a type, the sandbox flag stays the token's own.
  ASSERT_TRUE(world_.token(kSenderId));
  EXPECT_EQ(world_.fetches().size(), 4u);
}

TEST_F(RegistrationClientTest, ChecksThatATokenOfUnknownTypeTakesTheProvisioningProfilesEnvironment) {
  world_.test().writeBundleFile(
      "embedded.mobileprovision",
      std::string("\x30\x82\x10\x00signed\0\xff", 12) +
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Entitlements</key><dict>"
          "<key>aps-environment</key><string>development</string></dict></dict></plist>" +
          std::string("\xa0\x82trailer", 9));
  world_.supplyApnsToken(bytes("0a0b"), ApnsTokenType::Unknown);
  ASSERT_EQ(world_.fetches().size(), 1u);
  EXPECT_EQ(formField(world_.fetches()[0], "apns_token"), "s_0a0b");
}

TEST_F(RegistrationClientTest, ChecksThatPhoneRegistrationErrorsAreRepeatedAfterOneTwoAndFourSeconds) {
  for (int i = 0; i < 3; ++i) world_.messaging().answerNext(Kind::Register, 200, "Error=PHONE_REGISTRATION_ERROR");
  world_.supplyApnsToken(bytes("01ab"));
  ASSERT_EQ(world_.fetches().size(), 1u);

  const struct {
    milliseconds wait;
    std::size_t fetchesAfter;
  } schedule[] = {{milliseconds(999), 1},  {milliseconds(1), 2},    // 1 s after the first answer
                  {milliseconds(1999), 2}, {milliseconds(1), 3},    // 2 s after the second
                  {milliseconds(3999), 3}, {milliseconds(1), 4}};  // 4 s after the third
  for (const auto& step : schedule) {
    world_.dispatch().advance(step.wait);
    EXPECT_EQ(world_.fetches().size(), step.fetchesAfter) << "after another " << step.wait.count() << " ms";
  }
  // The fourth answer is a token.
  EXPECT_EQ(world_.defaultTokenChanges(), (std::vector<std::optional<std::string>>{world_.messaging().lastToken()}));
  world_.dispatch().advance(seconds(60));
  EXPECT_EQ(world_.fetches().size(), 4u);
}

TEST_F(RegistrationClientTest, ChecksThatAtMostTenRepeatsAreMadeInTheLifeOfTheProcess) {
  world_.supplyApnsToken(bytes("01ab"));
  for (int i = 0; i < 12; ++i) world_.messaging().answerNext(Kind::Register, 200, "Error=PHONE_REGISTRATION_ERROR");
  std::optional<Expected<std::string>> result;
  world_.registration().obtainSenderToken("555", [&](Expected<std::string> token) { result.emplace(std::move(token)); });
  world_.dispatch().advance(seconds(1023));  // 1 + 2 + ... + 512
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().code, 0);
  EXPECT_EQ(result->error().message, "Invalid fetch response, expected 'token' or 'Error' key");
  EXPECT_EQ(world_.fetches().size(), 1u + 11u);

  // The limit is the process's, not the request's: a later request is not repeated.
  auto later = world_.token("777");
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().message, "Invalid fetch response, expected 'token' or 'Error' key");
  EXPECT_EQ(world_.fetches().size(), 13u);
}

TEST_F(RegistrationClientTest, ChecksThatEachKindOfServiceAnswerToAFetchGivesItsError) {
  world_.supplyApnsToken(bytes("01ab"));
  const struct {
    int status;
    std::string body;
    long code;
    std::string message;
  } cases[] = {
      {200, "Error=RST", 2001, "Identity is invalid. Server request identity reset."},
      {200, "Error=INVALID:RST:x", 2001, "Identity is invalid. Server request identity reset."},
      {200, "Error=INVALID_SENDER", 0, "INVALID_SENDER"},
      {200, "", 0, "Empty response."},
      {503, "", 0, "Empty response."},
      {200, "<html>busy</html>", 0, "Invalid fetch response, expected 'token' or 'Error' key"},
      {200, "token=", 0, "Invalid fetch response, expected 'token' or 'Error' key"},
      {200, "token=a\x01" "b", 0, "Invalid fetch response, expected 'token' or 'Error' key"},
      {500, "{\"error\": 1}", 0, "Invalid fetch response, expected 'token' or 'Error' key"},
  };
  for (const auto& c : cases) {
    world_.messaging().answerNext(Kind::Register, c.status, c.body);
    auto token = world_.token("555");
    ASSERT_FALSE(token) << c.body;
    EXPECT_EQ(token.error().domain, kMessagingClientErrorDomain) << c.body;
    EXPECT_EQ(token.error().code, c.code) << c.body;
    EXPECT_EQ(token.error().message, c.message) << c.body;
  }
  EXPECT_FALSE(TokenStore(world_.environment().keychain).find("555", "*"));
}

TEST_F(RegistrationClientTest, ChecksThatAnOfflineDevicePassesTheNetworkErrorOnUnchanged) {
  world_.supplyApnsToken(bytes("01ab"));
  world_.test().environment().networkReachability->setReachable(false);
  auto token = world_.token("555");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().domain, kHttpsErrorDomain);
  EXPECT_EQ(token.error().code, static_cast<long>(HttpsErrorCode::CannotConnect));
}

TEST_F(RegistrationClientTest, ChecksThatOneCheckInServesEveryWaitingCallerAndItsFailureReachesThemAll) {
  world_.supplyApnsToken(bytes("01ab"));
  // A week on, the check-in has to be renewed before the next token request.
  world_.dispatch().advance(hours(24 * 7));
  world_.messaging().answerNext(Kind::Checkin, 500, "");
  std::vector<Expected<std::string>> results;
  for (const char* sender : {"1", "2", "3"})
    world_.registration().obtainSenderToken(sender, [&](Expected<std::string> token) { results.push_back(token); });
  world_.dispatch().drain();
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 2u);
  ASSERT_EQ(results.size(), 3u);
  for (const auto& result : results) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Device check-in failed with HTTP status 500.");
  }

  results.clear();
  for (const char* sender : {"1", "2", "3"})
    world_.registration().obtainSenderToken(sender, [&](Expected<std::string> token) { results.push_back(token); });
  world_.dispatch().drain();
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 3u);
  ASSERT_EQ(results.size(), 3u);
  for (const auto& result : results) EXPECT_TRUE(result);
}

TEST_F(RegistrationClientTest, ChecksThatACheckInAnswerWithoutAUsableDeviceIdFailsWith7) {
  const char* answers[] = {R"({"security_token": 5})", R"({"android_id": 0, "security_token": 5})",
                           R"({"android_id": "x1", "security_token": 5})", R"({"android_id": -3, "security_token": 5})",
                           "not json", R"([1, 2])"};
  // The APNs token's own default token request meets the first answer.
  world_.messaging().answerNext(Kind::Checkin, 200, answers[0], "application/json");
  world_.supplyApnsToken(bytes("01ab"));
  EXPECT_TRUE(world_.fetches().empty());
  for (const char* body : answers) {
    world_.messaging().answerNext(Kind::Checkin, 200, body, "application/json");
    auto token = world_.token("555");
    ASSERT_FALSE(token) << body;
    EXPECT_EQ(token.error().code, 7) << body;
    EXPECT_EQ(token.error().message, "Invalid device auth ID.") << body;
  }
  EXPECT_TRUE(world_.fetches().empty());
  EXPECT_FALSE(CheckinStore(world_.environment().keychain, {}).load().hasCredentials());
}

TEST_F(RegistrationClientTest, ChecksThatACheckInTimeInTheFutureIsStoredAsNow) {
  const auto now = std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  world_.messaging().setCheckinTime((now + hours(24 * 30)).count());
  world_.supplyApnsToken(bytes("01ab"));
  const CheckinRecord stored = CheckinStore(world_.environment().keychain,
                                            world_.test().container().directory(SearchPathDirectory::ApplicationSupport) /
                                                "com.zol.messaging")
                                   .load();
  EXPECT_GE(stored.lastCheckinMilliseconds, (now - hours(1)).count());
  EXPECT_LT(stored.lastCheckinMilliseconds, (now + hours(1)).count());
  // Had the future time been kept, the check-in would still look new a week on.
  world_.dispatch().advance(hours(24 * 7));
  ASSERT_TRUE(world_.token("555"));
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 2u);
}

TEST_F(RegistrationClientTest, ChecksThatDeletingTheDefaultTokenSendsTheDeleteFormAndClearsIt) {
  world_.supplyApnsToken(bytes("01ab"));
  const std::string token = world_.messaging().lastToken();
  EXPECT_FALSE(world_.revoke(kSenderId));

  auto registers = world_.messaging().requests(Kind::Register);
  ASSERT_EQ(registers.size(), 2u);
  const auto& deletion = registers[1];
  EXPECT_EQ(formNames(deletion), (std::vector<std::string>{"X-osv", "device", "X-scope", "plat", "app", "app_ver",
                                                            "X-cliv", "delete", "sender", "appid"}));
  EXPECT_EQ(formField(deletion, "delete"), "true");
  EXPECT_EQ(formField(deletion, "X-scope"), "*");
  EXPECT_EQ(formField(deletion, "sender"), kSenderId);
  EXPECT_EQ(formField(deletion, "appid"), installationId());
  EXPECT_EQ(deletion.header("x-goog-firebase-installations-auth"), world_.installations().lastAuthToken());
  EXPECT_EQ(deletion.header("info"), std::nullopt);

  EXPECT_EQ(world_.defaultTokenChanges(), (std::vector<std::optional<std::string>>{token, std::nullopt}));
  EXPECT_FALSE(TokenStore(world_.environment().keychain).find(kSenderId, "*"));

  // The next request fetches a new one.
  auto again = world_.token(kSenderId);
  ASSERT_TRUE(again);
  EXPECT_NE(*again, token);
}

TEST_F(RegistrationClientTest, ChecksThatDeletionFailuresCarryTheirCodesAndReasons) {
  world_.supplyApnsToken(bytes("01ab"));
  auto noSender = world_.revoke("");
  ASSERT_TRUE(noSender);
  EXPECT_EQ(noSender->code, 7);
  EXPECT_EQ(noSender->message,
            "Couldn't delete token because a Sender ID was not supplied. A valid Sender ID is required to delete an FCM "
            "token");

  const struct {
    std::string body;
    std::string message;
  } cases[] = {{"", "Empty response."}, {"Error=NOT_FOUND", "Invalid unregister response Error=NOT_FOUND"}};
  for (const auto& c : cases) {
    world_.messaging().answerNext(Kind::Register, 200, c.body);
    auto error = world_.revoke("555");
    ASSERT_TRUE(error) << c.body;
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST_F(RegistrationClientTest, ChecksThatAFreshInstallDropsTheEarlierCheckInAndAsksTheServiceToForgetIt) {
  world_.supplyApnsToken(bytes("01ab"));
  const auto directory =
      world_.test().container().directory(SearchPathDirectory::ApplicationSupport) / "com.zol.messaging";
  const CheckinRecord earlier = CheckinStore(world_.environment().keychain, directory).load();
  ASSERT_TRUE(earlier.hasCredentials());

  // Deleting the application takes its container; the keychain stays.
  ASSERT_TRUE(fs::removeItem(directory / kCheckinFileName));
  world_.restart();

  auto registers = world_.messaging().requests(Kind::Register);
  ASSERT_EQ(registers.size(), 2u);
  const auto& forget = registers[1];
  EXPECT_EQ(forget.header("Authorization"), "AidLogin " + earlier.deviceId + ":" + earlier.secret);
  EXPECT_EQ(forget.header("x-goog-firebase-installations-auth"), std::nullopt);
  EXPECT_EQ(formNames(forget), (std::vector<std::string>{"X-osv", "device", "plat", "app", "app_ver", "X-cliv",
                                                          "delete", "iid-operation"}));
  EXPECT_EQ(formField(forget, "iid-operation"), "delete");
  EXPECT_FALSE(CheckinStore(world_.environment().keychain, directory).load().hasCredentials());

  // The next token request checks in as a new device.
  world_.supplyApnsToken(bytes("0c0d"));
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 2u);
  EXPECT_EQ(Value::parse(world_.messaging().requests(Kind::Checkin)[1].body)["id"], 0);
}

TEST_F(RegistrationClientTest, ChecksThatTheStartUpPolicyDropsStaleTokensAndKeepsTheDefaultOne) {
  world_.supplyApnsToken(bytes("01ab"));
  const std::string defaultToken = world_.messaging().lastToken();
  ASSERT_TRUE(world_.token("555"));

  world_.test().setInfoValue("CFBundleShortVersionString", "3.1");
  world_.restart();
  TokenStore stored(world_.environment().keychain);
  EXPECT_FALSE(stored.find("555", "*"));
  ASSERT_TRUE(stored.find(kSenderId, "*"));
  // Found at start, the kept token is the application's default token until renewed.
  EXPECT_EQ(world_.defaultTokenChanges().back(), defaultToken);
  EXPECT_EQ(world_.registration().cachedDefaultToken(), defaultToken);
  EXPECT_EQ(world_.fetches().size(), 2u);  // no APNs token yet: nothing to renew it with

  world_.supplyApnsToken(bytes("01ab"));
  EXPECT_EQ(world_.fetches().size(), 3u);
  EXPECT_NE(world_.defaultTokenChanges().back(), defaultToken);
}

TEST_F(RegistrationClientTest, ChecksThatCachedDefaultTokenStartsARequestWhenThereIsNone) {
  world_.registration().supplyPushToken(bytes("01ab"), ApnsTokenType::Production);
  world_.dispatch().drain();
  ASSERT_TRUE(world_.revoke(kSenderId) == std::nullopt);
  const auto fetched = world_.fetches().size();

  EXPECT_EQ(world_.registration().cachedDefaultToken(), std::nullopt);
  world_.dispatch().drain();
  EXPECT_EQ(world_.fetches().size(), fetched + 1);
  EXPECT_EQ(world_.registration().cachedDefaultToken(), world_.messaging().lastToken());
}

TEST_F(RegistrationClientTest, ChecksThatNoSecretReachesTheLog) {
  LogCapture log;
  world_.messaging().answerNext(Kind::Register, 200, "Error=PHONE_REGISTRATION_ERROR");
  world_.supplyApnsToken(bytes("01ab"));
  world_.dispatch().advance(seconds(1));
  const std::string token = world_.messaging().lastToken();
  ASSERT_FALSE(token.empty());
  world_.messaging().answerNext(Kind::Register, 200, "Error=INVALID_SENDER");
  ASSERT_FALSE(world_.token("555"));
  world_.test().environment().networkReachability->setReachable(false);
  world_.registration().addTopicSubscription("/topics/news", {});
  world_.dispatch().drain();
  world_.test().environment().networkReachability->setReachable(true);
  world_.dispatch().drain();
  ASSERT_FALSE(world_.revoke(kSenderId));

  const CheckinRecord checkin = CheckinStore(world_.environment().keychain, {}).load();
  ASSERT_TRUE(checkin.hasCredentials());
  EXPECT_GT(log.lines().size(), 0u);
  for (const std::string& secret :
       {token, checkin.secret, world_.installations().lastAuthToken(), std::string(kApiKey)})
    EXPECT_FALSE(log.contains(secret)) << "a log line holds a secret";
}

TEST_F(RegistrationClientTest, ChecksThatTheNetworkCommandSwitchesTheDevicesReachability) {
  ControlHarness control(world_.test().environment(), std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852)),
                         [this] { world_.dispatch().drain(); });
  EXPECT_EQ(*control.send(Value{{"cmd", "network"}, {"reachable", false}}), (Value{{"reachable", false}}));
  EXPECT_FALSE(world_.test().environment().networkReachability->isReachable());
  EXPECT_EQ(*control.send(Value{{"cmd", "network"}}), (Value{{"reachable", false}}));
  auto wrong = control.send(Value{{"cmd", "network"}, {"reachable", "yes"}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "network: \"reachable\" must be true or false");
  EXPECT_EQ(*control.send(Value{{"cmd", "network"}, {"reachable", true}}), (Value{{"reachable", true}}));
}

}  // namespace
}  // namespace zol::messaging::testing
