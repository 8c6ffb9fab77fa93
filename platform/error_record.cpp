/*
 * Builds error records as JSON objects; makeErrorRecord appends describeValue's text directly to
 * the message, so "bad tag " with 7 gives "bad tag 7".
 */
#include "platform/error_record.h"

namespace zol {

std::string describeValue(const Value& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

Value makeErrorRecord(std::string_view message, const Value& offending, const Value& extraEntries) {
  Value record = Value::object();
  record["message"] = std::string(message) + describeValue(offending);
  if (extraEntries.is_object()) {
    // Written after the message, so an extra entry named "message" replaces it.
    for (const auto& [key, entry] : extraEntries.items()) record[key] = entry;
  }
  return record;
}

Value errorRecordFromError(const Error& error) {
  Value record = Value::object();
  record["message"] = error.message;
  record["code"] = error.code;
  record["domain"] = error.domain;
  return record;
}

}  // namespace zol
