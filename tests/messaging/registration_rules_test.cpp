// The pure rules of device registration: APNs text, locale choice, provisioning
// profiles, forms and answers, check-in records, token freshness, the topic list and
// the repeat schedule.
#include <gtest/gtest.h>

#include "messaging/registration/apns_info.h"
#include "messaging/registration/checkin_record.h"
#include "messaging/registration/form_encoding.h"
#include "messaging/registration/pending_topic_list.h"
#include "messaging/registration/registration_locale.h"
#include "messaging/registration/registration_repeats.h"
#include "messaging/registration/sandbox_detection.h"
#include "messaging/registration/token_record.h"
#include "messaging/registration/token_requests.h"
#include "messaging/registration/topic_requests.h"

namespace zol::messaging {
namespace {

// The byte strings are built with an explicit length because a zero byte would otherwise end the
// literal: with length 3, "\x00\xff\x10" keeps all its bytes and gives 00ff10 after the s_ prefix
// that the sandbox flag selects. The stored value must restore an equal object, while a token such
// as "0g", where g is no hex digit, gives nullopt rather than a partly read token.
TEST(RegistrationRulesTest, ChecksThatTheApnsTextIsTheEnvironmentLetterAndLowerCaseHex) {
  EXPECT_EQ((ApnsInfo{std::string("\x01\xab", 2), false}.text()), "p_01ab");
  EXPECT_EQ((ApnsInfo{std::string("\x00\xff\x10", 3), true}.text()), "s_00ff10");
  const ApnsInfo info{std::string("\x00\xff", 2), true};
  EXPECT_EQ(ApnsInfo::fromValue(info.toValue()), info);
  EXPECT_EQ(ApnsInfo::fromValue(Value{{"token", "0g"}, {"sandbox", true}}), std::nullopt);
}

// The preferred languages are in order of preference, and the order matters because a later entry
// counts only when the earlier ones are unknown.
struct LocaleCase {
  std::vector<std::string> preferred;
  std::string expected;
};

class RegistrationLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(RegistrationLocaleTest, ChecksThatTheFirstKnownPreferredLanguageIsSentAsTheServiceSpellsIt) {
  EXPECT_EQ(registrationLocale(GetParam().preferred), GetParam().expected);
}

// The expected separator differs by language: en-US keeps its hyphen while de-AT becomes de_AT, so
// no single replacement rule would satisfy the table. Matching ignores case (EN-gb), and an
// unlisted region is dropped, so es-419 gives es and zh-Hans-CN gives zh-Hans. The unknown tlh
// passes the choice on to fr-CA; with nothing left, or an empty list, the result is en.
INSTANTIATE_TEST_SUITE_P(Languages, RegistrationLocaleTest,
                         ::testing::Values(LocaleCase{{"en-US"}, "en-US"}, LocaleCase{{"de-AT"}, "de_AT"},
                                           LocaleCase{{"EN-gb"}, "en_GB"}, LocaleCase{{"zh-Hans-CN"}, "zh-Hans"},
                                           LocaleCase{{"zh-Hant-TW"}, "zh-Hant"}, LocaleCase{{"es-419"}, "es"},
                                           LocaleCase{{"pt-BR"}, "pt-BR"}, LocaleCase{{"nb-NO"}, "nb_NO"},
                                           LocaleCase{{"sr-Latn-RS"}, "sr_Latn_RS"},
                                           LocaleCase{{"tlh", "fr-CA"}, "fr-CA"}, LocaleCase{{"tlh"}, "en"},
                                           LocaleCase{{}, "en"}, LocaleCase{{"iw-IL"}, "iw_IL"}));

TEST(RegistrationRulesTest, ChecksThatTheKnownLocalesHoldEveryGroupsIdentifiers) {
  const auto known = knownRegistrationLocales();
  // The exact count makes an accidental addition or loss fail here, so an intended change to the
  // list must change this number too.
  EXPECT_EQ(known.size(), 188u);
  for (std::string_view sample : {"ar-IQ", "ja_JP_JP", "no_NO_NY", "th_TH_TH", "zh-TW", "es_US", "in_ID"})
    EXPECT_NE(std::find(known.begin(), known.end(), sample), known.end()) << sample;
}

struct ProfileCase {
  std::string bytes;
  bool sandbox;
};

class ProvisioningProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProvisioningProfileTest, ChecksThatOnlyADevelopmentEntitlementMeansSandbox) {
  EXPECT_EQ(provisioningProfileWantsSandbox(GetParam().bytes), GetParam().sandbox);
}

// Surrounds the property list with binary bytes, so the reader has to find the XML inside other
// data. The lengths 9 and 7 must match the literals, since both contain zero bytes that would
// otherwise cut them short.
std::string profile(const std::string& entitlements) {
  return std::string("\x30\x80\x06\x09\x2a\x86\x48\0\0", 9) + "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" +
         entitlements + "</dict></plist>" + std::string("\xa0\x80\x31\x00sig", 7);
}

// The key counts only inside the Entitlements dictionary: the same key and value directly in the
// outer dictionary give false. Malformed input also gives false, whether the string element is
// never closed, the plist breaks off, or the bytes are empty or all zero.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProvisioningProfileTest,
    ::testing::Values(
        ProfileCase{profile("<key>Entitlements</key><dict><key>aps-environment</key><string>development</string>"
                            "</dict>"),
                    true},
        ProfileCase{profile("<key>Entitlements</key><dict><key>aps-environment</key><string>production</string>"
                            "</dict>"),
                    false},
        ProfileCase{profile("<key>Entitlements</key><dict></dict>"), false},
        ProfileCase{profile("<key>aps-environment</key><string>development</string>"), false},
        // A non-ASCII name becomes dots, which still parse as text.
        ProfileCase{profile("<key>Name</key><string>Caf\xc3\xa9</string><key>Entitlements</key><dict>"
                            "<key>aps-environment</key><string>development</string></dict>"),
                    true},
        ProfileCase{profile("<key>Entitlements</key><dict><key>aps-environment</key><string>development"), false},
        ProfileCase{"<plist version=\"1.0\"><dict>", false}, ProfileCase{"", false},
        ProfileCase{std::string(64, '\0'), false}));

TEST(RegistrationRulesTest, ChecksThatNoFormValueCanAddOrEndAField) {
  // Each character that could separate fields is percent-encoded, including the plus sign, and a
  // space becomes %20 rather than a plus. Slash, colon and the marks - _ . ~ stay as they are, and
  // non-ASCII text is encoded byte by byte, so the two bytes of é become %C3%A9.
  EXPECT_EQ(encodeFormValue("a&delete=true+x y#z;w"), "a%26delete%3Dtrue%2Bx%20y%23z%3Bw");
  EXPECT_EQ(encodeFormValue("/topics/news:APA91b-_.~"), "/topics/news:APA91b-_.~");
  EXPECT_EQ(encodeFormValue("caf\xc3\xa9\n"), "caf%C3%A9%0A");
  EXPECT_EQ(formBody({{"X-osv", "17.5"}, {"sender", "1&2"}}), "X-osv=17.5&sender=1%262");
}

TEST(RegistrationRulesTest, ChecksThatAnswerLinesKeepTheValueUpToTheNextEqualsSign) {
  // The first line splits into token, abc and def, and the third part is dropped. Lines may end in
  // \r\n or \n. A key with nothing after its equals sign is kept with an empty value, whereas a
  // line without that sign leaves no entry.
  auto values = parseKeyValueLines("token=abc=def\r\nError=X\nnoequals\nempty=");
  EXPECT_EQ(values["token"], "abc");
  EXPECT_EQ(values["Error"], "X");
  EXPECT_EQ(values["empty"], "");
  EXPECT_FALSE(values.contains("noequals"));
}

TEST(RegistrationRulesTest, ChecksThatFetchAnswersAreReadByTheirKeys) {
  using K = FetchAnswer::Kind;
  // The phone registration error must be a whole colon-separated part of the text:
  // A:PHONE_REGISTRATION_ERROR:B matches, but the same word with an S added is an ordinary
  // failure. A control character in a message is replaced by a question mark. An empty Error value
  // is reported like a missing key, while an empty body has its own message.
  const struct {
    std::string body;
    K kind;
    std::string tokenOrMessage;
    long code;
  } cases[] = {
      {"token=fid:APA91b", K::Token, "fid:APA91b", 0},
      {"Error=PHONE_REGISTRATION_ERROR", K::PhoneRegistrationError, "", 0},
      {"Error=A:PHONE_REGISTRATION_ERROR:B", K::PhoneRegistrationError, "", 0},
      {"Error=PHONE_REGISTRATION_ERRORS", K::Failed, "PHONE_REGISTRATION_ERRORS", 0},
      {"Error=RST", K::Failed, "Identity is invalid. Server request identity reset.", 2001},
      {"Error=BAD\x01TEXT", K::Failed, "BAD?TEXT", 0},
      {"", K::Failed, "Empty response.", 0},
      {"Error=", K::Failed, "Invalid fetch response, expected 'token' or 'Error' key", 0},
      {"hello", K::Failed, "Invalid fetch response, expected 'token' or 'Error' key", 0},
  };
  for (const auto& c : cases) {
    auto answer = readFetchAnswer(c.body);
    EXPECT_EQ(answer.kind, c.kind) << c.body;
    // Which field is compared depends on the kind, so tokenOrMessage is left empty and goes
    // unchecked in the phone registration rows.
    if (c.kind == K::Token) {
      EXPECT_EQ(answer.token, c.tokenOrMessage);
    }
    if (c.kind == K::Failed) {
      EXPECT_EQ(answer.error.message, c.tokenOrMessage) << c.body;
      EXPECT_EQ(answer.error.code, c.code) << c.body;
    }
  }
  // Either key confirms a deletion, but its case matters: Deleted=x is refused, and the body is
  // repeated in the message.
  for (const char* body : {"deleted=x", "token=y"}) EXPECT_TRUE(readDeletionAnswer(body)) << body;
  EXPECT_EQ(readDeletionAnswer("Deleted=x").error().message, "Invalid unregister response Deleted=x");
  EXPECT_TRUE(readTopicAnswer("token=abc"));
  // The newline ends the token line at once, so the token is empty and the x after it does not
  // count as its value.
  EXPECT_FALSE(readTopicAnswer("token=\nx"));
}

TEST(RegistrationRulesTest, ChecksTheTopicPattern) {
  // At least one character must follow the prefix. A percent sign is allowed, so an already
  // encoded topic passes, but a raw space, a second slash, an ampersand or non-ASCII bytes do not.
  for (const char* good : {"/topics/news", "/topics/a-b_c.d~e%20", "/topics/0"})
    EXPECT_TRUE(isValidPrefixedTopic(good)) << good;
  for (const char* bad : {"/topics/", "/topics/a b", "/topics/a/b", "news", "/topics/caf\xc3\xa9", "/topics/a&b"})
    EXPECT_FALSE(isValidPrefixedTopic(bad)) << bad;
}

TEST(RegistrationRulesTest, ChecksThatACheckInAnswerIsReadIntoTheRecord) {
  const std::int64_t now = 1'700'000'000'000;
  // The identifier is the largest unsigned 64-bit number, which a signed integer or a double could
  // not hold exactly. The token arrives as text and loses its leading zeros, 0042 becoming 42. Of
  // the five settings only the first survives, because an entry needs both a name and a value that
  // are strings.
  auto record = parseCheckinResponse(R"({"android_id": 18446744073709551615, "security_token": "0042",
      "time_msec": 1600000000000, "version_info": "v", "digest": "d", "device_data_version_info": "dd",
      "setting": [{"name": "a", "value": "1"}, {"name": "b"}, {"value": "2"}, {"name": "c", "value": 3}, 7]})",
                                     now);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->deviceId, "18446744073709551615");
  EXPECT_EQ(record->secret, "42");
  EXPECT_EQ(record->lastCheckinMilliseconds, 1'600'000'000'000);
  EXPECT_EQ(record->settings, (Value{{"a", "1"}}));
  EXPECT_EQ(record->authorization(), "AidLogin 18446744073709551615:42");

  // A check-in time later than now is brought back to now, even when it is written as a fraction
  // or is far too large for 64 bits, as 1e300 is.
  for (const char* time : {"1800000000000", "18446744073709551615", "1.9e12", "1e300"}) {
    auto future = parseCheckinResponse(std::string(R"({"android_id": 1, "security_token": 2, "time_msec": )") + time + "}",
                                       now);
    ASSERT_TRUE(future) << time;
    EXPECT_EQ(future->lastCheckinMilliseconds, now) << time;
  }

  CheckinRecord restored;
  restored.readDetails(record->detailsToPropertyList());
  EXPECT_EQ(restored.digest, "d");
  EXPECT_EQ(restored.settings, record->settings);
  EXPECT_EQ(restored.lastCheckinMilliseconds, record->lastCheckinMilliseconds);
  // The request presents the record's identifiers as numbers.
  auto body = checkinRequestBody(*record, {"iPhone15,2", "17.5", "en", "UTC"});
  EXPECT_EQ(body["id"], 18446744073709551615ULL);
  EXPECT_EQ(body["security_token"], 42);
}

TEST(RegistrationRulesTest, ChecksEachConditionOfTokenFreshness) {
  // The base record is fresh by a single millisecond: stored at 1000 and read at 1000 plus the
  // limit minus 1. Each row below therefore breaks one condition alone, and the last one adds that
  // millisecond, so an age equal to the limit is already stale.
  const TokenRecord base{"1", "*", "fid:APA91b", "1.0", "1:1:ios:a", std::nullopt, 1000};
  const TokenContext context{"fid", "1.0", "1:1:ios:a", "en", "en", 1000 + kTokenFreshMilliseconds - 1};
  EXPECT_TRUE(isFresh(base, context));
  const struct {
    const char* change;
    std::function<void(TokenRecord&, TokenContext&)> apply;
  } stale[] = {
      {"no store time", [](TokenRecord& r, TokenContext&) { r.storedAtMilliseconds.reset(); }},
      {"another installation", [](TokenRecord&, TokenContext& c) { c.installationId = "other"; }},
      {"fiam scope", [](TokenRecord& r, TokenContext&) { r.scope = "fiam"; }},
      {"new version", [](TokenRecord&, TokenContext& c) { c.appVersion = "1.1"; }},
      {"new application identifier", [](TokenRecord&, TokenContext& c) { c.appId = "1:1:ios:b"; }},
      {"no stored locale", [](TokenRecord&, TokenContext& c) { c.storedLocale.reset(); }},
      {"new locale", [](TokenRecord&, TokenContext& c) { c.currentLocale = "fr"; }},
      {"seven days old", [](TokenRecord&, TokenContext& c) { ++c.nowMilliseconds; }},
  };
  for (const auto& s : stale) {
    // Fresh copies for each row keep one row's change from making the next row pass for the wrong
    // reason.
    TokenRecord record = base;
    TokenContext changed = context;
    s.apply(record, changed);
    EXPECT_FALSE(isFresh(record, changed)) << s.change;
  }
  // The records are compared through their stored form, so this shows that writing, reading and
  // writing again changes nothing.
  EXPECT_EQ(TokenRecord::fromValue(base.toValue())->toValue(), base.toValue());
}

TEST(RegistrationRulesTest, ChecksThatTheTopicListJoinsBatchesOfOneActionAndKeepsEveryCompletion) {
  PendingTopicList list;
  int calls = 0;
  auto count = [&calls](std::optional<Error>) { ++calls; };
  // Only the last batch can take a new topic. The repeated subscription to a adds no second entry
  // but keeps its completion; the unsubscription opens a second batch, and c opens a third
  // although its action equals the first batch's. This keeps the actions in the order they were
  // asked for.
  list.add("/topics/a", TopicAction::Subscribe, count);
  list.add("/topics/b", TopicAction::Subscribe, count);
  list.add("/topics/a", TopicAction::Subscribe, count);
  list.add("/topics/a", TopicAction::Unsubscribe, count);
  list.add("/topics/c", TopicAction::Subscribe, count);
  EXPECT_EQ(list.toValue(5), Value::parse(R"({"ts": 5, "batches": [
      {"action": 0, "topics": ["/topics/a", "/topics/b"]}, {"action": 1, "topics": ["/topics/a"]},
      {"action": 0, "topics": ["/topics/c"]}]})"));

  // Both subscriptions to a complete here, while its unsubscription waits in the next batch. The
  // first batch stays because b is still in it; finishing b empties and removes it, which brings
  // the unsubscription to the front.
  for (auto& completion : list.finishFirst("/topics/a")) completion(std::nullopt);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(list.batchCount(), 3u);
  (void)list.finishFirst("/topics/b");
  EXPECT_EQ(list.batchCount(), 2u);
  EXPECT_EQ(list.first()->action, TopicAction::Unsubscribe);

  // The comparison covers topics, actions and their order. A value of the wrong shape gives an
  // empty list instead of an error.
  auto restored = PendingTopicList::fromValue(list.toValue(9));
  EXPECT_EQ(restored.toValue(9), list.toValue(9));
  EXPECT_TRUE(PendingTopicList::fromValue(Value("junk")).empty());
}

TEST(RegistrationRulesTest, ChecksThatRepeatsWaitTwiceAsLongEachTimeAndStopAfterTen) {
  RegistrationRepeats repeats;
  // Each call advances the schedule, so the waits run from 1 second at n = 0 to 512 seconds at n =
  // 9, 1023 seconds in total, and the eleventh call gives nullopt.
  for (int n = 0; n < 10; ++n) EXPECT_EQ(repeats.next(), std::chrono::seconds(1LL << n));
  EXPECT_EQ(repeats.next(), std::nullopt);
}

}  // namespace
}  // namespace zol::messaging
