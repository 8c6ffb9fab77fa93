/*
 * Converts between ISO 8601 text and SystemTime through GLib's date types, counting in
 * microseconds since the Unix epoch. Parsing reports bad text as an error, while formatting
 * returns an empty string when GLib cannot represent the time.
 */
#include <glib.h>

#include <cstdio>
#include <memory>

#include "platform/date_formatter.h"

namespace zol::dates {
namespace {

struct DateTimeUnref {
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
};
using DateTime = std::unique_ptr<GDateTime, DateTimeUnref>;

struct TimeZoneUnref {
  void operator()(GTimeZone* zone) const { g_time_zone_unref(zone); }
};

}  // namespace

Expected<SystemTime> parseIso8601(std::string_view text) {
  std::string copy(text);
  // UTC applies only to text that carries no offset of its own.
  std::unique_ptr<GTimeZone, TimeZoneUnref> utc(g_time_zone_new_utc());
  DateTime parsed(g_date_time_new_from_iso8601(copy.c_str(), utc.get()));
  if (!parsed) {
    return unexpected(Error::make("date", 1, "\"" + copy + "\" is not an ISO 8601 date and time"));
  }
  // For "1970-01-01T00:00:01.5Z" this is 1 * 1000000 + 500000 = 1500000 microseconds.
  auto micros = std::chrono::microseconds(g_date_time_to_unix(parsed.get()) * 1000000 +
                                          g_date_time_get_microsecond(parsed.get()));
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(micros));
}

std::string formatTimestamp(SystemTime time, std::string_view timeZone) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  std::string zoneName(timeZone);
  std::unique_ptr<GTimeZone, TimeZoneUnref> zone(g_time_zone_new_identifier(zoneName.c_str()));
  // An unknown zone name yields null, and the time is then written in UTC.
  if (!zone) zone.reset(g_time_zone_new_utc());
  DateTime utc(g_date_time_new_from_unix_utc(0));
  // Adding to the epoch keeps the fraction, which a construction from whole Unix seconds would
  // lose.
  DateTime instant(g_date_time_add(utc.get(), micros));
  DateTime local(instant ? g_date_time_to_timezone(instant.get(), zone.get()) : nullptr);
  if (!local) return {};
  std::unique_ptr<gchar, decltype(&g_free)> base(g_date_time_format(local.get(), "%Y-%m-%dT%H:%M:%S"), &g_free);
  std::unique_ptr<gchar, decltype(&g_free)> offset(g_date_time_format(local.get(), "%z"), &g_free);
  char milliseconds[16];
  // The division truncates: 999999 microseconds become ".999" and never round up into the next
  // second.
  std::snprintf(milliseconds, sizeof milliseconds, ".%03d", g_date_time_get_microsecond(local.get()) / 1000);
  return std::string(base.get()) + milliseconds + offset.get();
}

}  // namespace zol::dates
