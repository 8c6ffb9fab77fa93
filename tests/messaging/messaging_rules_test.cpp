// Pure rules of the messaging layer: identifiers, options, log levels, rejections.
#include <gtest/gtest.h>

#include "messaging/app_identifier.h"
#include "messaging/installations/installation_identifier.h"
#include "messaging/installations/installation_options.h"
#include "messaging/installations/installations_api.h"
#include "messaging/service_log_level.h"
#include "messaging/service_options.h"
#include "messaging/service_rejection.h"

namespace zol::messaging {
namespace {

struct AppIdCase {
  const char* identifier;
  bool valid;
};

class AppIdentifierTest : public ::testing::TestWithParam<AppIdCase> {};

TEST_P(AppIdentifierTest, ChecksTheIdentifierRule) {
  EXPECT_EQ(isValidAppIdentifier(GetParam().identifier), GetParam().valid) << GetParam().identifier;
}

INSTANTIATE_TEST_SUITE_P(Table, AppIdentifierTest,
                         ::testing::Values(AppIdCase{"1:123456789012:ios:abcdef0123456789", true},
                                           AppIdCase{"1:1:ios:A", true},
                                           AppIdCase{"2:anything goes here", true},
                                           AppIdCase{"10:", true},
                                           AppIdCase{"", false},
                                           AppIdCase{"1", false},
                                           AppIdCase{":1:ios:ab", false},
                                           AppIdCase{"x1:1:ios:ab", false},
                                           AppIdCase{"1:123:android:abc", false},
                                           AppIdCase{"1:12a:ios:abc", false},
                                           AppIdCase{"1:123:ios:xyz", false},
                                           AppIdCase{"1:123:ios:", false},
                                           AppIdCase{"1:123:ios:abc:def", false},
                                           AppIdCase{"1:123:ios:abc ", false}));

TEST(ServiceOptionsTest, ChecksThatALockedCopyRefusesEveryChangeAndTheOriginalStaysWritable) {
  ServiceOptions options;
  ASSERT_TRUE(options.setText(option_keys::kAppId, "1:1:ios:a"));
  ServiceOptions locked = options.lockedCopy();
  EXPECT_EQ(locked.text(option_keys::kAppId), "1:1:ios:a");

  auto changed = locked.setText(option_keys::kApiKey, "key");
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().message, kOptionsLockedMessage);
  EXPECT_FALSE(locked.setAppGroupId("group"));
  EXPECT_FALSE(locked.setText(option_keys::kAppId, std::nullopt));
  EXPECT_EQ(locked.text(option_keys::kApiKey), std::nullopt);

  EXPECT_TRUE(options.setText(option_keys::kApiKey, "key"));
}

TEST(ServiceOptionsTest, ChecksEqualityOverDictionaryAppGroupAndAnalyticsSettings) {
  ServiceOptions a(Value{{"GOOGLE_APP_ID", "1:1:ios:a"}, {"IS_MEASUREMENT_ENABLED", true}});
  ServiceOptions b(Value{{"GOOGLE_APP_ID", "1:1:ios:a"}, {"IS_MEASUREMENT_ENABLED", true}});
  const Value noInfo = Value::object();
  EXPECT_TRUE(a.equals(b, noInfo));

  ASSERT_TRUE(b.setAppGroupId("group.one"));
  EXPECT_FALSE(a.equals(b, noInfo));
  ASSERT_TRUE(a.setAppGroupId("group.one"));
  EXPECT_TRUE(a.equals(b, noInfo));

  ServiceOptions c(Value{{"GOOGLE_APP_ID", "1:1:ios:a"}, {"IS_MEASUREMENT_ENABLED", false}});
  (void)c.setAppGroupId("group.one");
  EXPECT_FALSE(a.equals(c, noInfo));
  // Equal dictionaries still differ when one instance's analytics setting differs.
  ServiceOptions d(Value{{"GOOGLE_APP_ID", "1:1:ios:a"}});
  ServiceOptions e(Value{{"GOOGLE_APP_ID", "1:1:ios:a"}});
  EXPECT_TRUE(d.equals(e, Value{{"FIREBASE_ANALYTICS_COLLECTION_ENABLED", false}}));
}

TEST(ServiceLogLevelTest, ChecksTheLevelTextMapping) {
  const std::pair<const char*, ServiceLogLevel> table[] = {
      {"verbose", ServiceLogLevel::Debug}, {"debug", ServiceLogLevel::Debug}, {"info", ServiceLogLevel::Info},
      {"warn", ServiceLogLevel::Warning},  {"error", ServiceLogLevel::Error}, {"WARN", ServiceLogLevel::Error},
      {"", ServiceLogLevel::Error}};
  for (const auto& [text, level] : table) EXPECT_EQ(serviceLogLevelFromText(text), level) << text;
}

TEST(ServiceRejectionTest, ChecksTheThreeRejectionForms) {
  auto explicitForm = ServiceRejection::explicitFailure("app/delete-app-failed", "Failed to delete the specified app.");
  EXPECT_EQ(explicitForm.code, "app/delete-app-failed");
  EXPECT_EQ(explicitForm.userInfo,
            (Value{{"code", "app/delete-app-failed"}, {"message", "Failed to delete the specified app."}}));

  auto errorForm = ServiceRejection::fromError(Error::make("https", 2, "Could not connect"));
  EXPECT_EQ(errorForm.code, "unknown");
  EXPECT_EQ(errorForm.message, "Could not connect");
  EXPECT_EQ(errorForm.userInfo, (Value{{"fatal", false},
                                       {"code", "unknown"},
                                       {"message", "Could not connect"},
                                       {"nativeErrorCode", 2},
                                       {"nativeErrorMessage", "Could not connect"}}));

  auto exceptionForm = ServiceRejection::fromException({"com.zol.service.configuration", "Name cannot be empty."});
  EXPECT_EQ(exceptionForm.code, "com.zol.service.configuration");
  EXPECT_EQ(exceptionForm.userInfo["fatal"], true);
  EXPECT_EQ(exceptionForm.userInfo["code"], "unknown");
  EXPECT_EQ(exceptionForm.userInfo["nativeErrorCode"], "com.zol.service.configuration");

  for (const auto* form : {&explicitForm, &errorForm, &exceptionForm}) {
    EXPECT_EQ(form->domain, kServiceErrorDomain);
    EXPECT_EQ(form->errorCode, 666);
  }
}

TEST(InstallationIdentifierTest, ChecksLengthAlphabetAndFirstCharacterOverManyIdentifiers) {
  for (int i = 0; i < 200; ++i) {
    const std::string id = generateInstallationIdentifier();
    ASSERT_EQ(id.size(), kInstallationIdLength) << id;
    EXPECT_NE(std::string("cdef").find(id.front()), std::string::npos) << id;
    for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << id;
  }
  EXPECT_NE(generateInstallationIdentifier(), generateInstallationIdentifier());
}

TEST(InstallationIdentifierTest, ChecksTheEncodingOfKnownBytes) {
  std::array<std::uint8_t, 16> uuid{};
  uuid.fill(0xff);  // 0x7f then sixteen 0xff: "f" first, "_" for the all-ones groups
  EXPECT_EQ(installationIdentifierFrom(uuid), "f_____________________");
  uuid.fill(0x00);
  EXPECT_EQ(installationIdentifierFrom(uuid), "cAAAAAAAAAAAAAAAAAAAAA");
  uuid[15] = 0x0e;  // 0x7e 0x00: "f" then "g"
  EXPECT_EQ(installationIdentifierFrom(uuid).substr(0, 2), "fg");
}

struct OptionsCase {
  const char* label;
  InstallationOptions options;
  const char* reason;  // empty: valid
};

const char* const kGoodKey = "AIzaSyA-1234567890_abcdefghijklmnopqrst";

class InstallationOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(InstallationOptionsTest, ChecksTheOptionRules) {
  auto valid = GetParam().options.validate();
  if (std::string(GetParam().reason).empty()) {
    EXPECT_TRUE(valid);
  } else {
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error().name, kInstallationsExceptionName);
    EXPECT_EQ(valid.error().reason, GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallationOptionsTest,
    ::testing::Values(
        OptionsCase{"Valid", {"app", kGoodKey, "1:1:ios:a", "project", "1", {}, false}, ""},
        OptionsCase{"Empty",
                    {"", "", "", "", "", {}, false},
                    "The installation client cannot be configured; these options are empty: instance name, API key, "
                    "application identifier, project identifier."},
        OptionsCase{"NoProject",
                    {"app", kGoodKey, "1:1:ios:a", "", "1", {}, false},
                    "The installation client cannot be configured; these options are empty: project identifier."},
        OptionsCase{"ShortKey", {"app", "AIza", "1:1:ios:a", "p", "1", {}, false}, "API Key length must be 39 characters"},
        OptionsCase{"KeyNotStartingWithA",
                    {"app", "BIzaSyA-1234567890_abcdefghijklmnopqrst", "1:1:ios:a", "p", "1", {}, false},
                    "API Key must start with `A`"},
        OptionsCase{"KeyWithSlash",
                    {"app", "AIzaSyA/1234567890_abcdefghijklmnopqrst", "1:1:ios:a", "p", "1", {}, false},
                    "API Key must contain only base64 url-safe characters characters"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(InstallationsApiTest, ChecksExpiresInParsing) {
  EXPECT_EQ(InstallationsApi::parseExpiresIn("604800s"), 604800.0);
  EXPECT_EQ(InstallationsApi::parseExpiresIn("1.5s"), 1.5);
  EXPECT_EQ(InstallationsApi::parseExpiresIn("0s"), 0.0);
  for (const char* bad : {"", "s", "12", "abcs", "-5s", "5 s"})
    EXPECT_EQ(InstallationsApi::parseExpiresIn(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace zol::messaging
