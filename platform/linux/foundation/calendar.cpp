/*
 * Converts between moments and local calendar fields in one time zone, and searches for the next
 * moment that fits a partial set of fields. Fields become a moment through localMoment, which
 * checks ranges before GLib sees them, and moments become fields through components. nextDate uses
 * both directions: it builds a candidate, then breaks it down again to see whether the fields
 * survived. The zone is looked up in gregorian and then shared through a pointer.
 */
#include "platform/foundation/calendar.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace zol {

// Owns one GLib reference to the zone and gives it back on destruction. It is held through a
// shared_ptr because a plain copy would drop the same reference twice.
struct Calendar::Zone {
  GTimeZone* zone = nullptr;
  ~Zone() {
    if (zone) g_time_zone_unref(zone);
  }
};

namespace {

// Pairs each dictionary key with its member, so that toValue and fromValue use the same names in
// both directions.
constexpr std::array<std::pair<const char*, std::optional<int> DateComponents::*>, 6> kFields{{
    {"year", &DateComponents::year},
    {"month", &DateComponents::month},
    {"day", &DateComponents::day},
    {"hour", &DateComponents::hour},
    {"minute", &DateComponents::minute},
    {"second", &DateComponents::second},
}};

// Holds one GDateTime reference for a scope, so every early return releases it. The value may be
// null, and callers test it where GLib can refuse.
struct DateTimeRef {
  GDateTime* value;
  explicit DateTimeRef(GDateTime* v) : value(v) {}
  ~DateTimeRef() {
    if (value) g_date_time_unref(value);
  }
  DateTimeRef(const DateTimeRef&) = delete;
  DateTimeRef& operator=(const DateTimeRef&) = delete;
};

Date dateFromUnix(gint64 seconds) { return Date(std::chrono::seconds(seconds)); }

// Rounds down rather than towards zero, so moments before 1970 stay in their own second: half a
// second before the epoch gives -1, not 0.
gint64 unixSeconds(Date date) {
  return std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
}

// An unset field accepts any value.
bool matches(const std::optional<int>& wanted, int actual) { return !wanted || *wanted == actual; }

// The local moment, or none when GLib cannot build it (a field out of range).
std::optional<Date> localMoment(GTimeZone* zone, int year, int month, int day, int hour, int minute, int second) {
  // The ranges must be checked before the casts below, because GLib's day and year types are
  // narrower than int: day 257 would wrap to 1 and pass as valid.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || year < 1 || year > 9999) {
    return std::nullopt;
  }
  // Catches days that the month does not have, such as 31 April or 29 February 2023.
  if (!g_date_valid_dmy(static_cast<GDateDay>(day), static_cast<GDateMonth>(month), static_cast<GDateYear>(year))) {
    return std::nullopt;
  }
  DateTimeRef local(g_date_time_new(zone, year, month, day, hour, minute, second));
  if (!local.value) return std::nullopt;
  return dateFromUnix(g_date_time_to_unix(local.value));
}

// Reads exactly `count` digits at `position`.
std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = position; i < position + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

Value DateComponents::toValue() const {
  Value value = Value::object();
  for (const auto& [name, field] : kFields) {
    if (this->*field) value[name] = *(this->*field);
  }
  return value;
}

// Keys that are absent leave their field unset, and keys outside kFields are ignored. A number
// with a fraction type, such as 3.0, is an error, as is null. Ranges are not checked here; a month
// of 13 is only turned away when date builds the moment.
Expected<DateComponents> DateComponents::fromValue(const Value& value) {
  if (!value.is_object()) return unexpected(Error::make("calendar", 1, "date components must be a dictionary"));
  DateComponents components;
  for (const auto& [name, field] : kFields) {
    auto found = value.find(name);
    if (found == value.end()) continue;
    if (!found->is_number_integer()) {
      return unexpected(Error::make("calendar", 1, std::string("date component \"") + name + "\" must be an integer"));
    }
    components.*field = found->get<int>();
  }
  return components;
}

Expected<Calendar> Calendar::gregorian(std::string_view timeZone) {
  std::string name(timeZone);
  GTimeZone* zone = g_time_zone_new_identifier(name.c_str());
  if (!zone) return unexpected(Error::make("calendar", 2, "unknown time zone \"" + name + "\""));
  auto owned = std::make_shared<Zone>();
  owned->zone = zone;
  return Calendar(std::move(name), std::move(owned));
}

DateComponents Calendar::components(Date date) const {
  DateTimeRef utc(g_date_time_new_from_unix_utc(unixSeconds(date)));
  DateTimeRef local(g_date_time_to_timezone(utc.value, zone_->zone));
  DateComponents components;
  components.year = g_date_time_get_year(local.value);
  components.month = g_date_time_get_month(local.value);
  components.day = g_date_time_get_day_of_month(local.value);
  components.hour = g_date_time_get_hour(local.value);
  components.minute = g_date_time_get_minute(local.value);
  components.second = g_date_time_get_second(local.value);
  return components;
}

// Year, month and day are required, while a missing hour, minute or second counts as 0. In
// nextDate the same missing fields mean "any value" instead.
std::optional<Date> Calendar::date(const DateComponents& components) const {
  if (!components.year || !components.month || !components.day) return std::nullopt;
  return localMoment(zone_->zone, *components.year, *components.month, *components.day, components.hour.value_or(0),
                     components.minute.value_or(0), components.second.value_or(0));
}

// Finds the first matching moment strictly later than `after`, walking day by day and then through
// the hours, minutes and seconds that `matching` leaves open. With hour 9 and minute 30, a search
// from 10:00 on 10 May finds nothing that day and returns 09:30:00 on 11 May. A search from
// 09:30:15 returns 09:30:16 the same day, because the second is open.
std::optional<Date> Calendar::nextDate(Date after, const DateComponents& matching) const {
  DateComponents start = components(after);
  GDate day;
  // A GDate on the stack has to be cleared before GLib may set it.
  g_date_clear(&day, 1);
  g_date_set_dmy(&day, static_cast<GDateDay>(*start.day), static_cast<GDateMonth>(*start.month),
                 static_cast<GDateYear>(*start.year));
  // 3294 days, enough for 29 February across a century year without one: from 2096 to 2104 it
  // takes 2921 days. A matching year beyond this span yields none.
  constexpr int kDaysSearched = 366 * 9;
  constexpr int kClockChangeMarginHours = 3;
  for (int step = 0; step < kDaysSearched; ++step, g_date_add_days(&day, 1)) {
    const int year = g_date_get_year(&day), month = g_date_get_month(&day), dayOfMonth = g_date_get_day(&day);
    // Days only go forward, so once the wanted year has passed no later day can match.
    if (matching.year && *matching.year < year) return std::nullopt;
    if (!matches(matching.year, year) || !matches(matching.month, month) || !matches(matching.day, dayOfMonth)) {
      continue;
    }
    // Ascending local times: the first one past `after` is the answer. On the first
    // day, hours well before `after`'s cannot be past it (the margin covers an hour a
    // clock change repeats), so a trigger without an hour does not try every second.
    int firstHour = matching.hour.value_or(0);
    // With `after` at 14:20 the first day starts at hour 11; at 01:20 the subtraction goes below
    // zero and is held at 0.
    if (step == 0 && !matching.hour) firstHour = std::max(0, *start.hour - kClockChangeMarginHours);
    // A field that is set makes its loop run once, since both bounds are the same value; an open
    // one covers its whole range.
    for (int hour = firstHour; hour <= matching.hour.value_or(23); ++hour) {
      for (int minute = matching.minute.value_or(0); minute <= matching.minute.value_or(59); ++minute) {
        for (int second = matching.second.value_or(0); second <= matching.second.value_or(59); ++second) {
          auto moment = localMoment(zone_->zone, year, month, dayOfMonth, hour, minute, second);
          if (!moment) continue;
          // A time that a clock change skips comes out moved; it does not match.
          if (components(*moment) != DateComponents{year, month, dayOfMonth, hour, minute, second}) continue;
          if (*moment > after) return moment;
        }
      }
    }
  }
  return std::nullopt;
}

// Accepts exactly "2024-05-10 09:30:00", read as local time. The length test comes first because
// it makes the fixed positions valid to index. Text of the right shape can still fail in
// localMoment, as "2024-02-30 10:00:00" does. Unlike in nextDate, a time that a clock change skips
// is not refused but comes out moved.
std::optional<Date> Calendar::parse(std::string_view text) const {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  return localMoment(zone_->zone, *year, *month, *day, *hour, *minute, *second);
}

std::string Calendar::isoText(Date date) {
  DateTimeRef utc(g_date_time_new_from_unix_utc(unixSeconds(date)));
  // GLib gives null for moments outside the years it supports, and the result is then an empty
  // string.
  if (!utc.value) return "";
  gchar* text = g_date_time_format(utc.value, "%Y-%m-%dT%H:%M:%SZ");
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace zol
