/*
 * Reshapes a raw push payload into a record with named message fields, an optional notification
 * and a data object. messageRecord walks the top-level keys once: known keys are renamed, "aps" is
 * taken apart by addAps, and remaining keys go to data unless they carry a reserved prefix. Within
 * "aps", the alert and sound helpers fill two objects side by side, the general notification and
 * its "ios" part, which are joined at the end. payloadTruth and payloadText read loosely typed
 * values and also serve the client's message handling.
 */
#include "messaging/push/message_record.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace zol::messaging {
namespace {

// substr stops at the end of a shorter text, so "gc" is compared whole and does not match "gcm.".
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Record name of a top-level payload key; empty for "data" keys.
std::string_view recordKey(std::string_view key) {
  struct Mapping {
    std::string_view payload;
    std::string_view record;
  };
  // Several payload names share a record name. If a payload has both "gcm.message_id" and
  // "message_id", the one visited last stands.
  static constexpr Mapping kMappings[] = {
      {"gcm.message_id", "messageId"}, {"google.message_id", "messageId"}, {"message_id", "messageId"},
      {"message_type", "messageType"}, {"collapse_key", "collapseKey"},    {"from", "from"},
      {"google.c.sender.id", "from"},  {"google.c.a.ts", "sentTime"},      {"to", "to"},
      {"google.to", "to"}};
  for (const auto& mapping : kMappings)
    if (mapping.payload == key) return mapping.record;
  return {};
}

void copyIfPresent(const Value& from, std::string_view key, Value& to, std::string_view as) {
  // The value is copied whatever its type; an absent key leaves no entry instead of a null.
  if (auto found = from.find(std::string(key)); found != from.end()) to[std::string(as)] = *found;
}

void addAlert(const Value& alert, Value& notification, Value& ios) {
  if (alert.is_string()) {
    // A plain string alert becomes the title, not the body.
    notification["title"] = alert;
    return;
  }
  if (!alert.is_object()) return;
  struct Place {
    std::string_view alertKey;
    std::string_view recordKey;
    bool inIos;
  };
  static constexpr Place kPlaces[] = {{"title", "title", false},
                                      {"title-loc-key", "titleLocKey", false},
                                      {"title-loc-args", "titleLocArgs", false},
                                      {"body", "body", false},
                                      {"loc-key", "bodyLocKey", false},
                                      {"loc-args", "bodyLocArgs", false},
                                      {"subtitle", "subtitle", true},
                                      {"subtitle-loc-key", "subtitleLocKey", true},
                                      {"subtitle-loc-args", "subtitleLocArgs", true}};
  // An alert with title "A" and subtitle "B" gives notification.title "A" and, through ios,
  // notification.ios.subtitle "B".
  for (const auto& place : kPlaces) copyIfPresent(alert, place.alertKey, place.inIos ? ios : notification, place.recordKey);
}

void addSound(const Value& sound, Value& notification, Value& ios) {
  if (sound.is_string()) {
    notification["sound"] = sound;
    return;
  }
  if (!sound.is_object()) return;
  Value critical = Value::object();
  copyIfPresent(sound, "name", critical, "name");
  if (auto flag = sound.find("critical"); flag != sound.end()) critical["critical"] = payloadTruth(*flag);
  copyIfPresent(sound, "volume", critical, "volume");
  // An object sound goes under ios, while a string sound sits directly in the notification. Even
  // an empty object is stored, which is enough to make a notification appear in the record.
  ios["sound"] = std::move(critical);
}

// Stricter than payloadTruth: 1, true and "1" pass, but 2 and "true" do not, since atoi reads
// "true" as 0.
bool integerIsOne(const Value& value) {
  if (value.is_number()) return value.get<double>() == 1;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return std::atoi(value.get<std::string>().c_str()) == 1;
  return false;
}

void addAps(const Value& aps, Value& record) {
  copyIfPresent(aps, "category", record, "category");
  copyIfPresent(aps, "thread-id", record, "threadId");
  // A present flag is recorded even when false, whereas mutableContent appears only when it is
  // true.
  if (auto flag = aps.find("content-available"); flag != aps.end()) record["contentAvailable"] = payloadTruth(*flag);
  if (auto flag = aps.find("mutable-content"); flag != aps.end() && integerIsOne(*flag)) record["mutableContent"] = true;

  Value notification = Value::object();
  Value ios = Value::object();
  copyIfPresent(aps, "badge", ios, "badge");
  if (auto alert = aps.find("alert"); alert != aps.end()) addAlert(*alert, notification, ios);
  if (auto sound = aps.find("sound"); sound != aps.end()) addSound(*sound, notification, ios);
  // ios is attached before the notification is tested, so a badge alone still yields a
  // notification. With only "content-available" both stay empty, and the record has no
  // notification.
  if (!ios.empty()) notification["ios"] = std::move(ios);
  if (!notification.empty()) record["notification"] = std::move(notification);
}

}  // namespace

bool payloadTruth(const Value& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  // After leading blanks, a first letter t or y in either case means true; other text is read as a
  // number. "Yes" and " 1" are true, "0" and "false" are not.
  std::string text = value.get<std::string>();
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const char first = text[start];
  if (first == 't' || first == 'y') return true;
  return std::atof(text.c_str() + start) != 0;
}

std::string payloadText(const Value& payload, std::string_view key) {
  if (!payload.is_object()) return {};
  auto found = payload.find(std::string(key));
  // A value that is not a string, such as the number 42, reads as empty, just like an absent key.
  if (found == payload.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

Value messageRecord(const Value& payload) {
  Value record = Value::object();
  Value data = Value::object();
  if (payload.is_object()) {
    for (const auto& [key, value] : payload.items()) {
      // Must come before the prefix test: "gcm.message_id" is kept as messageId, while the
      // unmapped "gcm.ttl" is left out of the record.
      if (auto name = recordKey(key); !name.empty()) {
        record[std::string(name)] = value;
      } else if (key == "aps") {
        // An "aps" that is not an object is dropped and does not fall through to data.
        if (value.is_object()) addAps(value, record);
      } else if (!startsWith(key, "gcm.") && !startsWith(key, "google.")) {
        data[key] = value;
      }
    }
  }
  // Set even when empty, so readers find a data object also for a payload that is not an object.
  record["data"] = std::move(data);
  return record;
}

}  // namespace zol::messaging
