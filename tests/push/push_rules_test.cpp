// Pure rules of push messaging: the message record, the APNs token texts, permission
// options and status numbers, foreground presentation options and time-bound dates.
#include <gtest/gtest.h>

#include "messaging/push/apns_token_text.h"
#include "messaging/push/message_record.h"
#include "messaging/push/notification_permission.h"
#include "messaging/push/presentation_options.h"
#include "messaging/push/time_bound_message.h"

namespace zol::messaging {
namespace {

struct RecordCase {
  const char* name;
  const char* payload;
  const char* record;
};

class MessageRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MessageRecordTest, ChecksThatAPayloadBecomesTheRecordTheScriptSees) {
  const auto& param = GetParam();
  const Value record = messageRecord(Value::parse(param.payload));
  EXPECT_EQ(record.dump(), Value::parse(param.record).dump()) << param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Records, MessageRecordTest,
    ::testing::Values(
        RecordCase{"alert text, id and a key of its own",
                   R"({"gcm.message_id":"m1","aps":{"alert":"Hi"},"score":"7"})",
                   R"({"messageId":"m1","notification":{"title":"Hi"},"data":{"score":"7"}})"},
        RecordCase{"mutable-content 0 gives nothing", R"({"aps":{"mutable-content":0}})", R"({"data":{}})"},
        RecordCase{"mutable-content 1 gives true", R"({"aps":{"mutable-content":1}})",
                   R"({"mutableContent":true,"data":{}})"},
        RecordCase{"google keys dropped, sent time kept unchanged",
                   R"({"google.c.fid":"x","google.c.a.ts":"1700000000","gcm.n.e":"1"})",
                   R"({"sentTime":"1700000000","data":{}})"},
        RecordCase{"the payload's own order, data keys unchanged",
                   R"({"z":{"deep":[1,2]},"from":"123","a":true,"collapse_key":"c","google.to":"t","message_type":"x"})",
                   R"({"from":"123","collapseKey":"c","to":"t","messageType":"x","data":{"z":{"deep":[1,2]},"a":true}})"},
        RecordCase{"alert dictionary, badge, sound dictionary and flags",
                   R"({"aps":{"category":"cat","thread-id":"th","content-available":1,"badge":3,
                      "alert":{"title":"T","body":"B","loc-key":"LK","subtitle":"S","subtitle-loc-args":["a"]},
                      "sound":{"name":"ping.caf","critical":1,"volume":0.5}}})",
                   R"({"category":"cat","threadId":"th","contentAvailable":true,
                      "notification":{"title":"T","body":"B","bodyLocKey":"LK",
                                      "ios":{"badge":3,"subtitle":"S","subtitleLocArgs":["a"],
                                             "sound":{"name":"ping.caf","critical":true,"volume":0.5}}},
                      "data":{}})"},
        RecordCase{"a sound text and another message id key", R"({"message_id":"m2","aps":{"sound":"default"}})",
                   R"({"messageId":"m2","notification":{"sound":"default"},"data":{}})"},
        RecordCase{"no payload at all", "null", R"({"data":{}})"}));

TEST(ApnsTokenTextTest, ChecksThatTokensReadAsUpperCaseHexAndConvertBackLeniently) {
  EXPECT_EQ(apnsTokenText(std::string("\x0a\xff", 2)), "0AFF");
  struct Case {
    const char* text;
    std::string bytes;
  };
  for (const Case& c : {Case{"0a ff", std::string("\x0a\xff", 2)}, Case{"0AFF", std::string("\x0a\xff", 2)},
                        Case{"0aff1", std::string("\x0a\xff", 2)}, Case{"zz-01", std::string("\x01", 1)},
                        Case{"", std::string()}})
    EXPECT_EQ(apnsTokenBytes(c.text), c.bytes) << c.text;
}

TEST(NotificationPermissionTest, ChecksThatOnlyOptionsEqualToTrueAreRequested) {
  EXPECT_EQ(authorizationOptionsFrom(Value{{"alert", true}, {"badge", false}}), UNAuthorizationOptions::Alert);
  EXPECT_EQ(authorizationOptionsFrom(Value{{"sound", 1}, {"provisional", true}, {"carPlay", true}}),
            UNAuthorizationOptions::Provisional | UNAuthorizationOptions::CarPlay);
  EXPECT_EQ(authorizationOptionsFrom(Value::array()), UNAuthorizationOptions::None);
  EXPECT_EQ(authorizationStatusNumber(UNAuthorizationStatus::NotDetermined), -1);
  EXPECT_EQ(authorizationStatusNumber(UNAuthorizationStatus::Denied), 0);
  EXPECT_EQ(authorizationStatusNumber(UNAuthorizationStatus::Authorized), 1);
  EXPECT_EQ(authorizationStatusNumber(UNAuthorizationStatus::Provisional), 2);
  EXPECT_EQ(authorizationStatusNumber(UNAuthorizationStatus::Ephemeral), 3);
}

TEST(PresentationOptionsTest, ChecksThatTheConfigurationListGivesThePresentation) {
  using O = UNNotificationPresentationOptions;
  struct Case {
    Value listed;
    O expected;
  };
  for (const Case& c : {Case{Value(nullptr), O::None}, Case{Value::array(), O::None},
                        Case{Value::array({"alert"}), O::Alert},
                        Case{Value::array({"alert", "banner", "sound"}), O::Banner | O::Sound},
                        Case{Value::array({"list", "badge"}), O::List | O::Badge},
                        Case{Value::array({"banner", "list", "alert"}), O::Banner | O::List}})
    EXPECT_EQ(foregroundPresentationOptions(c.listed), c.expected) << c.listed.dump();
}

TEST(TimeBoundMessageTest, ChecksWhenATimeBoundMessageIsShownOrDropped) {
  auto calendar = Calendar::gregorian("Europe/Paris");
  ASSERT_TRUE(calendar);
  const Date now = *calendar->date(DateComponents{2026, 12, 14, 10, 0, 0});
  struct Case {
    const char* name;
    Value payload;
    std::optional<Date> moment;
  };
  const std::vector<Case> cases{
      {"start ahead", Value{{"google.c.cm.lt_start", "2026-12-14 11:30:00"}},
       calendar->date(DateComponents{2026, 12, 14, 11, 30, 0})},
      {"start passed, end ahead", Value{{"google.c.cm.lt_start", "2026-12-14 09:00:00"}, {"google.c.cm.lt_end", "2026-12-14 12:00:00"}},
       now + std::chrono::seconds(10)},
      {"start passed, no end", Value{{"google.c.cm.lt_start", "2026-12-14 09:00:00"}}, std::nullopt},
      {"start and end passed", Value{{"google.c.cm.lt_start", "2026-12-14 08:00:00"}, {"google.c.cm.lt_end", "2026-12-14 09:00:00"}},
       std::nullopt},
      {"unreadable start", Value{{"google.c.cm.lt_start", "14/12/2026"}}, std::nullopt}};
  for (const auto& c : cases) {
    auto moment = timeBoundMoment(c.payload, *calendar, now);
    EXPECT_EQ(moment.has_value(), c.moment.has_value()) << c.name;
    if (moment && c.moment) {
      EXPECT_EQ(*moment, *c.moment) << c.name;
    }
  }
}

TEST(TimeBoundMessageTest, ChecksThatTheLocalNotificationCarriesTheMessageWithoutItsSchedulingKeys) {
  auto calendar = Calendar::gregorian("UTC");
  ASSERT_TRUE(calendar);
  const Value payload{{"gcm.message_id", "m-9"},
                      {"aps", {{"content-available", 1}}},
                      {"gcm.notification.title", "Sale"},
                      {"gcm.notification.body", "Now"},
                      {"gcm.notification.badge", "4"},
                      {"gcm.notification.sound", "bell"},
                      {"gcm.notification.click_action", "OPEN"},
                      {"gcm.notification.content-available", "1"},
                      {"google.c.cm.lt_start", "2026-12-14 11:30:00"},
                      {"offer", "10%"}};
  const Date moment = *calendar->date(DateComponents{2026, 12, 14, 11, 30, 0});
  const UNNotificationRequest request = timeBoundRequest(payload, moment, *calendar);
  EXPECT_EQ(request.identifier, "m-9");
  EXPECT_EQ(request.content.title, "Sale");
  EXPECT_EQ(request.content.body, "Now");
  EXPECT_EQ(request.content.badge, 4);
  EXPECT_EQ(request.content.sound, "bell");
  EXPECT_EQ(request.content.categoryIdentifier, "OPEN");
  EXPECT_EQ(request.content.userInfo,
            (Value{{"gcm.message_id", "m-9"}, {"gcm.notification.title", "Sale"}, {"gcm.notification.body", "Now"},
                   {"gcm.notification.badge", "4"}, {"gcm.notification.sound", "bell"},
                   {"gcm.notification.click_action", "OPEN"}, {"offer", "10%"}}));
  ASSERT_TRUE(request.trigger);
  EXPECT_FALSE(request.trigger->repeats);
  EXPECT_EQ(request.trigger->dateComponents, (DateComponents{2026, 12, 14, 11, 30, 0}));
}

}  // namespace
}  // namespace zol::messaging
