// The device calendar: local times in a time zone, the next moment a trigger's
// components match, and the one date format the system reads.

#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"

namespace zol {
namespace {

using std::chrono::seconds;

// Use this only with dates that exist: both the calendar and the result are dereferenced without a
// check.
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  auto calendar = Calendar::gregorian("UTC");
  return *calendar->date({year, month, day, hour, minute, second});
}

TEST(CalendarTest, ChecksThatLocalTimesFollowTheTimeZoneAcrossADaylightSavingChange) {
  auto paris = Calendar::gregorian("Europe/Paris");
  ASSERT_TRUE(paris);
  // Winter: UTC+1; summer: UTC+2.
  EXPECT_EQ(paris->date({2026, 1, 15, 12, 0, 0}), utc(2026, 1, 15, 11));
  // Noon in summer is 12 - 2 = 10 UTC. The line after it converts back, so both directions must
  // apply the same offset.
  EXPECT_EQ(paris->date({2026, 7, 15, 12, 0, 0}), utc(2026, 7, 15, 10));
  EXPECT_EQ(paris->components(utc(2026, 7, 15, 10)), (DateComponents{2026, 7, 15, 12, 0, 0}));
  // An unknown zone name gives no calendar, so callers have to test the result before using it.
  EXPECT_FALSE(Calendar::gregorian("Mars/Olympus_Mons"));
}

// Components are listed from year to second, and an empty one matches any value. No expected date
// means that no later moment matches.
struct NextDateCase {
  const char* name;
  Date after;
  DateComponents matching;
  std::optional<Date> expected;
};

class CalendarNextDateTest : public ::testing::TestWithParam<NextDateCase> {};

TEST_P(CalendarNextDateTest, ChecksThatTheNextMatchingMomentIsTheFirstAfterTheGivenOne) {
  auto calendar = Calendar::gregorian("UTC");
  EXPECT_EQ(calendar->nextDate(GetParam().after, GetParam().matching), GetParam().expected);
}

// Unset smaller fields match each second, so day 14 asked at 23:59:00 gives 23:59:01, but asked at
// 23:59:59 it moves on to midnight of the next month's 14th. The leap day searched from March 2026
// skips 2027 and lands in 2028, while 30 February must end in no result instead of an endless
// search.
INSTANTIATE_TEST_SUITE_P(
    Triggers, CalendarNextDateTest,
    ::testing::Values(
        NextDateCase{"FullDateAhead", utc(2026, 1, 1), {2026, 3, 4, 5, 6, 7}, utc(2026, 3, 4, 5, 6, 7)},
        NextDateCase{"FullDatePassed", utc(2026, 1, 1), {2025, 12, 31, 23, 59, 59}, std::nullopt},
        NextDateCase{"ExactlyNowIsNotAfter", utc(2026, 1, 1, 8), {2026, 1, 1, 8, 0, 0}, std::nullopt},
        NextDateCase{"DailyLaterToday", utc(2026, 1, 1, 6), {{}, {}, {}, 8, 30, {}}, utc(2026, 1, 1, 8, 30)},
        NextDateCase{"DailyTomorrow", utc(2026, 1, 1, 9), {{}, {}, {}, 8, 30, {}}, utc(2026, 1, 2, 8, 30)},
        NextDateCase{"EverySecondZero", utc(2026, 1, 1, 9, 0, 1), {{}, {}, {}, {}, {}, 0}, utc(2026, 1, 1, 9, 1)},
        NextDateCase{"LeapDay", utc(2026, 3, 1), {{}, 2, 29, 0, 0, 0}, utc(2028, 2, 29)},
        NextDateCase{"NoSuchDay", utc(2026, 1, 1), {{}, 2, 30, {}, {}, {}}, std::nullopt},
        NextDateCase{"DayOnlyLaterThatDay", utc(2026, 3, 14, 23, 59), {{}, {}, 14, {}, {}, {}},
                     utc(2026, 3, 14, 23, 59, 1)},
        NextDateCase{"DayOnlyAtItsLastSecond", utc(2026, 3, 14, 23, 59, 59), {{}, {}, 14, {}, {}, {}},
                     utc(2026, 4, 14)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarTest, ChecksThatASkippedLocalTimeNeverMatches) {
  auto paris = Calendar::gregorian("Europe/Paris");
  // 2026-03-29 02:30 does not exist in Paris; the next 02:30 is the day after.
  auto next = paris->nextDate(utc(2026, 3, 28, 12), {{}, {}, {}, 2, 30, 0});
  // The search starts at 13:00 Paris time on the 28th, already past 02:30 that day. The 29th has
  // no 02:30, and the search must not shift to a nearby time such as 03:30, so the 30th is the
  // answer.
  EXPECT_EQ(next, paris->date({2026, 3, 30, 2, 30, 0}));
}

struct ParseCase {
  const char* text;
  std::optional<Date> expected;
};

class CalendarParseTest : public ::testing::TestWithParam<ParseCase> {};

// Text must match in full, with padded digits, a space between date and time and nothing after the
// seconds. The values must also exist, so 30 February and hour 24 are refused and not carried over
// into the next day or month.
TEST_P(CalendarParseTest, ChecksThatOnlyTheFixedPatternIsRead) {
  auto calendar = Calendar::gregorian("UTC");
  EXPECT_EQ(calendar->parse(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, CalendarParseTest,
                         ::testing::Values(ParseCase{"2026-02-03 04:05:06", utc(2026, 2, 3, 4, 5, 6)},
                                           ParseCase{"2026-2-03 04:05:06", std::nullopt},
                                           ParseCase{"2026-02-03T04:05:06", std::nullopt},
                                           ParseCase{"2026-02-03 04:05:06Z", std::nullopt},
                                           ParseCase{"2026-02-30 04:05:06", std::nullopt},
                                           ParseCase{"2026-02-03 24:00:00", std::nullopt},
                                           ParseCase{"", std::nullopt}));

TEST(CalendarTest, ChecksThatDateComponentsCrossAsValuesAndRejectWrongTypes) {
  DateComponents components{2026, 5, {}, 7, {}, {}};
  // Unset components are left out of the value altogether, which lets the way back restore them as
  // unset and not as zero.
  EXPECT_EQ(components.toValue(), (Value{{"year", 2026}, {"month", 5}, {"hour", 7}}));
  EXPECT_EQ(DateComponents::fromValue(components.toValue()).value(), components);
  // One component of the wrong type makes the whole conversion fail; it is not just skipped.
  EXPECT_FALSE(DateComponents::fromValue(Value{{"hour", "seven"}}));
  EXPECT_EQ(Calendar::isoText(utc(2026, 1, 2, 3, 4, 5)), "2026-01-02T03:04:05Z");
}

}  // namespace
}  // namespace zol
