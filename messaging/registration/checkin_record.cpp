/*
 * Builds the check-in request from a stored record, reads the answer into a new one, and converts
 * the details to and from a property list. Identifiers are decimal text in the record but numbers
 * in the request, so identifierText and identifierNumber translate at the two ends. A parsed
 * record starts empty and is not merged with the earlier one: what the answer leaves out is empty
 * afterwards.
 */
#include "messaging/registration/checkin_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "messaging/registration/registration_error.h"

namespace zol::messaging {
namespace {

// std::isdigit is undefined for negative values, hence the unsigned char.
bool isDecimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The service sends identifiers as 64-bit numbers; they are kept as decimal text. Zero
// means none, so does anything that is not a whole number.
std::optional<std::string> identifierText(const Value& answer, const char* key) {
  auto found = answer.find(key);
  if (found == answer.end()) return std::nullopt;
  std::string text;
  // The unsigned case comes first because is_number_integer holds for unsigned values too, and
  // reading one above 9223372036854775807 as a signed number would turn it negative.
  if (found->is_number_unsigned())
    text = std::to_string(found->get<std::uint64_t>());
  else if (found->is_number_integer() && found->get<std::int64_t>() > 0)
    text = std::to_string(found->get<std::int64_t>());
  else if (found->is_string() && isDecimal(found->get<std::string>()))
    text = found->get<std::string>();
  // Strips leading zeros: "007" becomes "7". For "0" nothing but zeros is found, the min turns
  // npos into the length, and the whole text goes, which then counts as none.
  text.erase(0, std::min(text.find_first_not_of('0'), text.size()));
  if (text.empty()) return std::nullopt;
  return text;
}

// A stored identifier as the 64-bit number the request carries; 0 when none.
Value identifierNumber(const std::string& text) {
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be used up and fit in 64 bits: "12a", an empty text and
  // "18446744073709551616" all give 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return number;
}

std::string textOf(const Value& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string CheckinRecord::authorization() const { return "AidLogin " + deviceId + ":" + secret; }

Value CheckinRecord::detailsToPropertyList() const {
  return Value{{"digest", digest},
               {"versionInfo", versionInfo},
               {"deviceDataVersion", deviceDataVersion},
               {"settings", settings},
               {"lastCheckinMilliseconds", lastCheckinMilliseconds}};
}

// Leaves the device ID and secret alone, which CheckinStore::load relies on, as it fills them in
// first. A value that is no object changes nothing; otherwise every detail is overwritten, missing
// ones with an empty value.
void CheckinRecord::readDetails(const Value& plist) {
  if (!plist.is_object()) return;
  digest = textOf(plist, "digest");
  versionInfo = textOf(plist, "versionInfo");
  deviceDataVersion = textOf(plist, "deviceDataVersion");
  auto stored = plist.find("settings");
  settings = stored != plist.end() && stored->is_object() ? *stored : Value::object();
  auto last = plist.find("lastCheckinMilliseconds");
  // Zero dates the check-in to 1970, so it fails the 7-day age test in CheckinService.
  lastCheckinMilliseconds = last != plist.end() && last->is_number_integer() ? last->get<std::int64_t>() : 0;
}

// An empty record goes out with 0 as ID, token and last check-in time, and with an empty digest.
Value checkinRequestBody(const CheckinRecord& stored, const CheckinDevice& device) {
  return Value{{"checkin",
                {{"iosbuild", {{"model", device.model}, {"os_version", "IOS_" + device.systemVersion}}},
                 {"type", 2},
                 {"user_number", 0},
                 {"last_checkin_msec", stored.lastCheckinMilliseconds}}},
               {"fragment", 0},
               {"locale", device.locale},
               {"version", 2},
               {"digest", stored.digest},
               {"time_zone", device.timeZone},
               {"user_serial_number", 0},
               {"id", identifierNumber(stored.deviceId)},
               {"security_token", identifierNumber(stored.secret)}};
}

Expected<CheckinRecord> parseCheckinResponse(const std::string& body, std::int64_t nowMilliseconds) {
  // With exceptions turned off, malformed JSON yields a discarded value. That is no object, so it
  // fails with the same error as an answer without credentials.
  const Value answer = Value::parse(body, nullptr, false);
  if (!answer.is_object()) return unexpected(registration_errors::invalidDeviceAuth());
  auto deviceId = identifierText(answer, "android_id");
  auto secret = identifierText(answer, "security_token");
  if (!deviceId || !secret) return unexpected(registration_errors::invalidDeviceAuth());

  CheckinRecord record;
  record.deviceId = std::move(*deviceId);
  record.secret = std::move(*secret);
  record.digest = textOf(answer, "digest");
  record.versionInfo = textOf(answer, "version_info");
  record.deviceDataVersion = textOf(answer, "device_data_version_info");
  if (auto settings = answer.find("setting"); settings != answer.end() && settings->is_array()) {
    for (const auto& entry : *settings) {
      if (!entry.is_object()) continue;
      auto name = entry.find("name");
      auto value = entry.find("value");
      // An entry without a text name and a text value is skipped and does not fail the check-in.
      // When a name occurs twice, the later value wins.
      if (name == entry.end() || !name->is_string() || value == entry.end() || !value->is_string()) continue;
      record.settings[name->get<std::string>()] = value->get<std::string>();
    }
  }
  // A time the local clock has not reached yet (or cannot hold) is stored as now.
  std::int64_t serviceTime = nowMilliseconds;
  // The unsigned case compares before narrowing, so a huge number cannot wrap to a negative one:
  // with now at 1000, 18446744073709551615 gives 1000. A negative fraction becomes 0, and a
  // missing time or one that is not a number stays at now.
  if (auto time = answer.find("time_msec"); time != answer.end()) {
    if (time->is_number_unsigned())
      serviceTime = std::min<std::uint64_t>(time->get<std::uint64_t>(), static_cast<std::uint64_t>(nowMilliseconds));
    else if (time->is_number_integer())
      serviceTime = time->get<std::int64_t>();
    else if (time->is_number_float() && time->get<double>() < static_cast<double>(nowMilliseconds))
      serviceTime = static_cast<std::int64_t>(std::max(time->get<double>(), 0.0));
  }
  // A time ahead of the clock would give the record a negative age and keep it valid for longer
  // than 7 days.
  record.lastCheckinMilliseconds = std::min(serviceTime, nowMilliseconds);
  return record;
}

}  // namespace zol::messaging
