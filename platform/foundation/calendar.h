#pragma once
// The Gregorian calendar in one time zone (NSCalendar, NSDateComponents, and the one
// fixed-format date parser the system needs). Immutable; thread-safe; copies share
// the zone.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

// Fields left out match anything (for triggers) or are not known.
struct DateComponents {
  std::optional<int> year;
  std::optional<int> month;
  std::optional<int> day;
  std::optional<int> hour;
  std::optional<int> minute;
  std::optional<int> second;

  friend bool operator==(const DateComponents&, const DateComponents&) = default;
  bool empty() const { return !year && !month && !day && !hour && !minute && !second; }
  // {"year": 2026, ...} with only the fields that are set.
  Value toValue() const;
  // The inverse of toValue; a field that is not an integer is an error naming it.
  static Expected<DateComponents> fromValue(const Value& value);
};

class Calendar {
 public:
  // `timeZone` is an IANA name ("Europe/Paris") or "UTC"; an unknown one is an error.
  static Expected<Calendar> gregorian(std::string_view timeZone);

  const std::string& timeZone() const { return timeZoneName_; }

  // Every field of `date`'s local time, to the second.
  DateComponents components(Date date) const;
  // The moment of a local date and time; year, month and day are needed, a missing
  // hour, minute or second counts as 0. None when a field is out of range.
  std::optional<Date> date(const DateComponents& components) const;
  // The first whole second after `after` whose local time has every field that
  // `matching` sets; none when there is no such moment in the next nine years.
  std::optional<Date> nextDate(Date after, const DateComponents& matching) const;
  // Reads "yyyy-MM-dd HH:mm:ss" as a local time (the POSIX-locale date formatter's
  // reading): exact digit counts, nothing before or after. None otherwise.
  std::optional<Date> parse(std::string_view text) const;

  // ISO 8601 in UTC, "2026-01-01T08:30:00Z", for listings and logs.
  static std::string isoText(Date date);

  struct Zone;

 private:
  Calendar(std::string name, std::shared_ptr<const Zone> zone) : timeZoneName_(std::move(name)), zone_(std::move(zone)) {}
  std::string timeZoneName_;
  std::shared_ptr<const Zone> zone_;
};

}  // namespace zol
