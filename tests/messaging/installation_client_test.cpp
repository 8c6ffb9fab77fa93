// The installation client against a local installations service, on the device keychain.
#include "messaging/installations/installation_client.h"

#include <gtest/gtest.h>

#include "messaging/installations/keychain_installation_store.h"
#include "platform/log.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/test_environment.h"

namespace zol::messaging {
namespace {

using Kind = FakeInstallationsService::Kind;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr const char* kApiKey = "AIzaSyA-1234567890_abcdefghijklmnopqrst";
constexpr const char* kAppId = "1:123456789012:ios:abcdef0123456789";

InstallationOptions options() { return {"__ZOL DEFAULT__", kApiKey, kAppId, "zol-project", "123456789012", {}, true}; }

class InstallationClientTest : public ::testing::Test {
 protected:
  InstallationClientTest() {
    idChanges_ = test_.notificationCenter().addObserver(std::string(kInstallationIdChangedNotification),
                                                        [this](const Notification& note) {
                                                          ++idChanged_;
                                                          EXPECT_EQ(note.userInfo["appName"], "__ZOL DEFAULT__");
                                                        });
    client_ = makeClient(service_.baseAddress());
  }

  std::shared_ptr<InstallationClient> makeClient(std::optional<std::string> baseAddress,
                                                 std::shared_ptr<InstallationStore> store = nullptr) {
    InstallationClient::Services services;
    services.store = store ? store : store_;
    services.https = HttpsClient::create({test_.dispatch().createSerialQueue("https")});
    services.queue = test_.dispatch().createSerialQueue("installations");
    services.clock = test_.dispatch().clock();
    services.notifications = &test_.notificationCenter();
    services.baseAddress = std::move(baseAddress);
    services.bundleIdentifier = std::string(kTestBundleIdentifier);
    services.jitter = [] { return 0.5; };
    auto client = InstallationClient::create(options(), std::move(services));
    if (!client) throw std::runtime_error(client.error().reason);
    return *client;
  }

  InstallationsResult<InstallationAuthToken> token(bool force = false) {
    std::optional<InstallationsResult<InstallationAuthToken>> result;
    client_->installationAuthToken(force, [&](auto answer) { result.emplace(std::move(answer)); });
    test_.dispatch().drain();
    if (!result) throw std::runtime_error("the token request did not complete");
    return std::move(*result);
  }

  InstallationsResult<std::string> installationId() {
    std::optional<InstallationsResult<std::string>> result;
    client_->installationId([&](auto answer) { result.emplace(std::move(answer)); });
    test_.dispatch().drain();
    if (!result) throw std::runtime_error("the identifier request did not complete");
    return std::move(*result);
  }

  std::optional<InstallationRecord> stored() {
    auto record = store_->read({kAppId, "__ZOL DEFAULT__", std::nullopt});
    return record ? *record : std::nullopt;
  }

  TestEnvironment test_;
  FakeInstallationsService service_;
  std::shared_ptr<KeychainInstallationStore> store_ = std::make_shared<KeychainInstallationStore>(
      test_.environment().keychain, test_.container().directory(SearchPathDirectory::Preferences));
  NotificationCenter::Observation idChanges_;
  int idChanged_ = 0;
  std::shared_ptr<InstallationClient> client_;
};

TEST_F(InstallationClientTest, ChecksThatAnIdentifierIsRegisteredAndItsTokenObtainedWithTheExactRequests) {
  auto id = installationId();
  ASSERT_TRUE(id) << id.error().reason;
  EXPECT_EQ(id->size(), 22u);
  EXPECT_EQ(idChanged_, 1);

  // The identifier answer started the registration in the background.
  auto creates = service_.requests(Kind::Create);
  ASSERT_EQ(creates.size(), 1u);
  const auto& create = creates[0];
  EXPECT_EQ(create.path, "/v1/projects/zol-project/installations/");
  EXPECT_EQ(create.header("X-Goog-Api-Key"), kApiKey);
  EXPECT_EQ(create.header("X-Ios-Bundle-Identifier"), std::string(kTestBundleIdentifier));
  EXPECT_EQ(create.header("Content-Type"), "application/json");
  EXPECT_EQ(create.header("Authorization"), std::nullopt);
  EXPECT_EQ(Value::parse(create.body),
            (Value{{"fid", *id}, {"authVersion", "FIS_v2"}, {"appId", kAppId}, {"sdkVersion", "i:12.10.0"}}));

  auto first = token();
  ASSERT_TRUE(first) << first.error().reason;
  EXPECT_EQ(first->token, service_.lastAuthToken());
  EXPECT_EQ(service_.requests(Kind::Token).size(), 0u);  // the registration's token is fresh
  ASSERT_TRUE(stored());
  EXPECT_TRUE(stored()->isRegistered());

  auto forced = token(true);
  ASSERT_TRUE(forced);
  EXPECT_NE(forced->token, first->token);
  auto generates = service_.requests(Kind::Token);
  ASSERT_EQ(generates.size(), 1u);
  EXPECT_EQ(generates[0].path, "/v1/projects/zol-project/installations/" + *id + "/authTokens:generate");
  EXPECT_EQ(generates[0].header("Authorization"), "FIS_v2 " + *stored()->refreshToken);
  EXPECT_EQ(generates[0].header("X-Goog-Api-Key"), kApiKey);
  EXPECT_EQ(Value::parse(generates[0].body), (Value{{"installation", {{"sdkVersion", "i:12.10.0"}}}}));
  EXPECT_EQ(*installationId(), *id);
  EXPECT_EQ(idChanged_, 1);
}

TEST_F(InstallationClientTest, ChecksThatATokenIsRefreshedWithinAnHourOfExpiryAndNotBefore) {
  service_.setTokenLifetime(minutes(61));
  ASSERT_TRUE(token());
  ASSERT_TRUE(token());
  EXPECT_EQ(service_.requests(Kind::Token).size(), 0u);  // 61 minutes left: kept

  service_.setTokenLifetime(minutes(59));
  ASSERT_TRUE(token(true));
  ASSERT_EQ(service_.requests(Kind::Token).size(), 1u);
  auto renewed = token();  // 59 minutes left: renewed before use
  ASSERT_TRUE(renewed);
  EXPECT_EQ(service_.requests(Kind::Token).size(), 2u);
  EXPECT_EQ(renewed->token, service_.lastAuthToken());

  // The same rule as time passes: two hours of life, 61 then 59 minutes left.
  service_.setTokenLifetime(minutes(120));
  ASSERT_TRUE(token(true));
  test_.dispatch().advance(minutes(59));
  ASSERT_TRUE(token());
  EXPECT_EQ(service_.requests(Kind::Token).size(), 3u);
  test_.dispatch().advance(minutes(2));
  ASSERT_TRUE(token());
  EXPECT_EQ(service_.requests(Kind::Token).size(), 4u);
}

TEST_F(InstallationClientTest, ChecksThatTwoServiceUnavailableAnswersHoldTheNextRequestForFourSecondsAndMore) {
  service_.answerNext(Kind::Create, 503);
  service_.answerNext(Kind::Create, 503);
  auto first = token();
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().isHttpStatus(503));
  test_.dispatch().advance(milliseconds(2500));
  ASSERT_FALSE(token());
  EXPECT_EQ(service_.requests(Kind::Create).size(), 2u);

  test_.dispatch().advance(seconds(4));  // 4.5 s are needed after the second failure
  auto paced = token();
  ASSERT_FALSE(paced);
  EXPECT_EQ(paced.error().reason, "Too many server requests.");
  EXPECT_EQ(service_.requests(Kind::Create).size(), 2u);

  test_.dispatch().advance(milliseconds(500));
  EXPECT_TRUE(token());
  EXPECT_EQ(service_.requests(Kind::Create).size(), 3u);
}

TEST_F(InstallationClientTest, ChecksThatABadRequestAnswerHoldsRequestsForADayAndAsksToCheckTheConfiguration) {
  LogCapture log;
  service_.answerNext(Kind::Create, 400, R"({"error":"API key not valid"})");
  auto refused = token();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason,
            "The server responded with an error: \n - URL: " + service_.baseAddress() +
                "/v1/projects/zol-project/installations/ \n - HTTP status code: 400 \n - Response body: "
                R"({"error":"API key not valid"})");
  EXPECT_EQ(log.count(LogLevel::Error, "check the service configuration"), 1u);
  EXPECT_FALSE(log.contains(kApiKey));

  test_.dispatch().advance(std::chrono::hours(24) - seconds(1));
  EXPECT_EQ(token().error().reason, "Too many server requests.");
  test_.dispatch().advance(seconds(1));
  EXPECT_TRUE(token());
}

TEST_F(InstallationClientTest, ChecksThatAnInternalServerErrorIsRetriedOnceAfterASecond) {
  service_.answerNext(Kind::Create, 500);
  std::optional<InstallationsResult<InstallationAuthToken>> result;
  client_->installationAuthToken(false, [&](auto answer) { result.emplace(std::move(answer)); });
  test_.dispatch().drain();
  EXPECT_FALSE(result);
  EXPECT_EQ(service_.requests(Kind::Create).size(), 1u);
  test_.dispatch().advance(seconds(1));
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  EXPECT_EQ(service_.requests(Kind::Create).size(), 2u);

  // Two in a row count as one recoverable failure.
  service_.answerNext(Kind::Token, 500);
  service_.answerNext(Kind::Token, 500);
  result.reset();
  client_->installationAuthToken(true, [&](auto answer) { result.emplace(std::move(answer)); });
  test_.dispatch().advance(seconds(1));
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_TRUE(result->error().isHttpStatus(500));
  EXPECT_EQ(service_.requests(Kind::Token).size(), 2u);
  EXPECT_EQ(client_->pacing().currentWait(), milliseconds(2500));
}

TEST_F(InstallationClientTest, ChecksThatAnInstallationTheServiceForgotIsReplacedByANewRegisteredOne) {
  const std::string first = *installationId();
  ASSERT_EQ(idChanged_, 1);
  service_.forget(first);

  auto renewed = token(true);  // 404: deleted locally, a new identifier made and registered
  ASSERT_TRUE(renewed) << renewed.error().reason;
  const std::string second = *installationId();
  EXPECT_NE(second, first);
  EXPECT_EQ(idChanged_, 3);  // deleted, then created
  EXPECT_EQ(service_.requests(Kind::Create).size(), 2u);
  EXPECT_EQ(stored()->installationId, second);
}

TEST_F(InstallationClientTest, ChecksThatAServiceThatKeepsForgettingEndsTheCallInsteadOfLooping) {
  service_.answerNext(Kind::Create, 404);
  service_.answerNext(Kind::Create, 404);
  service_.answerNext(Kind::Create, 404);
  auto result = token();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().isHttpStatus(404));
  EXPECT_EQ(service_.requests(Kind::Create).size(), 2u);
}

TEST_F(InstallationClientTest, ChecksThatTheServiceIdentifierReplacesTheLocalOne) {
  service_.assignIdentifierOnNextCreate("fServerAssigned0000001");
  const std::string local = *installationId();
  EXPECT_NE(local, "fServerAssigned0000001");
  EXPECT_EQ(*installationId(), "fServerAssigned0000001");
  EXPECT_EQ(idChanged_, 2);
}

TEST_F(InstallationClientTest, ChecksThatDeletingRemovesTheInstallationOnBothSidesEvenWhenTheServiceForgotIt) {
  for (bool forgotten : {false, true}) {
    const std::string id = *installationId();
    ASSERT_TRUE(token());
    if (forgotten) service_.forget(id);
    const int changesBefore = idChanged_;
    const std::size_t deletesBefore = service_.requests(Kind::Delete).size();

    std::optional<InstallationsResult<bool>> deleted;
    client_->discardInstallation([&](auto answer) { deleted.emplace(std::move(answer)); });
    test_.dispatch().drain();
    ASSERT_TRUE(deleted);
    ASSERT_TRUE(*deleted) << deleted->error().reason;
    auto deletes = service_.requests(Kind::Delete);
    ASSERT_EQ(deletes.size(), deletesBefore + 1);
    EXPECT_EQ(deletes.back().path, "/v1/projects/zol-project/installations/" + id + "/");
    EXPECT_EQ(deletes.back().body, "{}");
    EXPECT_FALSE(stored());
    EXPECT_EQ(idChanged_, changesBefore + 1);
    EXPECT_NE(*installationId(), id);
  }
}

TEST_F(InstallationClientTest, ChecksThatDeletingWithNothingStoredFailsWithTheNotFoundReason) {
  std::optional<InstallationsResult<bool>> deleted;
  client_->discardInstallation([&](auto answer) { deleted.emplace(std::move(answer)); });
  test_.dispatch().drain();
  ASSERT_TRUE(deleted);
  ASSERT_FALSE(*deleted);
  EXPECT_EQ(deleted->error().reason, std::string("Installation for appID ") + kAppId + " appName __ZOL DEFAULT__ not found");
}

TEST_F(InstallationClientTest, ChecksThatAKeychainRecordLeftByAnEarlierInstallationIsIgnored) {
  const std::string old = *installationId();
  // A reinstalled application: same device keychain, fresh user defaults.
  TemporaryDirectory freshPreferences;
  auto reinstalled = std::make_shared<KeychainInstallationStore>(test_.environment().keychain, freshPreferences.path());
  client_ = makeClient(service_.baseAddress(), reinstalled);
  auto id = installationId();
  ASSERT_TRUE(id);
  EXPECT_NE(*id, old);
}

TEST_F(InstallationClientTest, ChecksThatSimultaneousCallsShareOneRequestPerKind) {
  std::vector<InstallationsResult<InstallationAuthToken>> plain;
  std::vector<InstallationsResult<InstallationAuthToken>> forced;
  for (int i = 0; i < 3; ++i) client_->installationAuthToken(false, [&](auto answer) { plain.push_back(answer); });
  test_.dispatch().drain();
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(service_.requests(Kind::Create).size(), 1u);
  for (const auto& result : plain) EXPECT_EQ(result->token, plain[0]->token);

  client_->installationAuthToken(true, [&](auto answer) { forced.push_back(answer); });
  client_->installationAuthToken(false, [&](auto answer) { forced.push_back(answer); });  // joins the forced one
  client_->installationAuthToken(true, [&](auto answer) { forced.push_back(answer); });
  test_.dispatch().drain();
  ASSERT_EQ(forced.size(), 3u);
  EXPECT_EQ(service_.requests(Kind::Token).size(), 1u);
  for (const auto& result : forced) EXPECT_EQ(result->token, service_.lastAuthToken());
}

struct ResponseCase {
  const char* label;
  Kind kind;
  const char* body;
  const char* reason;
};

class ResponseParsingTest : public InstallationClientTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseParsingTest, ChecksTheReasonForAnAnswerThatCannotBeUsed) {
  if (GetParam().kind == Kind::Token) {
    ASSERT_TRUE(token());
  }
  service_.answerNext(GetParam().kind, 200, GetParam().body);
  auto result = token(GetParam().kind == Kind::Token);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().reason, GetParam().reason);
  EXPECT_EQ(result.error().code, InstallationsErrorCode::ResponseFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResponseParsingTest,
    ::testing::Values(
        ResponseCase{"CreateNotJson", Kind::Create, "<html>", "Failed to serialize JSON data."},
        ResponseCase{"CreateArray", Kind::Create, "[]", "Failed to serialize JSON data."},
        ResponseCase{"NoRefreshToken", Kind::Create, R"({"authToken":{"token":"t","expiresIn":"60s"}})",
                     "A required response field with name refreshToken is missing"},
        ResponseCase{"EmptyRefreshToken", Kind::Create, R"({"refreshToken":"","authToken":{"token":"t","expiresIn":"60s"}})",
                     "A required response field with name refreshToken is missing"},
        ResponseCase{"NoAuthToken", Kind::Create, R"({"refreshToken":"r"})",
                     "A required response field with name authToken is missing"},
        ResponseCase{"NoAuthTokenText", Kind::Create, R"({"refreshToken":"r","authToken":{"expiresIn":"60s"}})",
                     "A required response field with name authToken.token is missing"},
        ResponseCase{"NoExpiry", Kind::Create, R"({"refreshToken":"r","authToken":{"token":"t"}})",
                     "A required response field with name authToken.expiresIn is missing"},
        ResponseCase{"TokenNotJson", Kind::Token, "not json", "Failed to serialize JSON data."},
        ResponseCase{"TokenWithoutText", Kind::Token, R"({"expiresIn":"60s"})",
                     "A required response field with name token is missing"},
        ResponseCase{"TokenBadExpiry", Kind::Token, R"({"token":"t","expiresIn":"soon"})",
                     "A required response field with name expiresIn is missing"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(InstallationClientTest, ChecksThatAMissingAddressOrARefusedConnectionIsANetworkError) {
  LogCapture log;
  client_ = makeClient(std::nullopt);
  auto unconfigured = token();
  ASSERT_FALSE(unconfigured);
  EXPECT_EQ(unconfigured.error().code, InstallationsErrorCode::NetworkFailure);
  EXPECT_EQ(unconfigured.error().reason, "Network connection error.");
  EXPECT_EQ(log.count(LogLevel::Error, "network key \"installations\" is not set"), 1u);

  int closedPort = 0;
  {
    FakeHttpService stopped;
    closedPort = stopped.port();
  }
  client_ = makeClient("http://127.0.0.1:" + std::to_string(closedPort));
  auto refused = token();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, "Network connection error.");
  ASSERT_TRUE(refused.error().underlying);
  EXPECT_EQ(refused.error().underlying->code, static_cast<long>(HttpsErrorCode::CannotConnect));
  // A failure without an answer does not hold back the next request.
  EXPECT_TRUE(client_->pacing().requestAllowed());
}

}  // namespace
}  // namespace zol::messaging
