#pragma once
// The fixed texts of the store's error records and log lines, and the builders of
// its error records. Records come from platform/error_record.h.

#include <optional>
#include <string>
#include <string_view>

#include "platform/error_record.h"
#include "platform/expected.h"
#include "platform/value.h"

namespace zol::storage {

inline constexpr std::string_view kFailedToCreateDirectory = "Failed to create storage directory.";
inline constexpr std::string_view kFailedToReadFile = "Failed to read storage file.";
inline constexpr std::string_view kIncorrectEncoding = "Incorrect encoding of storage file: ";
inline constexpr std::string_view kEmptyKey = "Invalid key - must be at least one character.  Key: ";
inline constexpr std::string_view kKeyNotString = "Invalid key - must be a string.  Key: ";
inline constexpr std::string_view kBadEntry = "Entries must be arrays of the form [key: string, value: string], got: ";
inline constexpr std::string_view kFailedToWriteValue = "Failed to write value.";
inline constexpr std::string_view kFailedToWriteManifest = "Failed to write manifest file.";
inline constexpr std::string_view kFailedToDeleteDirectory = "Failed to delete storage directory.";
// Our own: merging needs JSON objects on both sides.
inline constexpr std::string_view kMergeNeedsObjects = "Invalid value - merging needs JSON objects.  Key: ";
// Our own: an operation's list argument was not a list.
inline constexpr std::string_view kNotAList = "Invalid argument - expected a list, got: ";

inline constexpr std::string_view kManifestKey = "manifest.json";
inline constexpr std::string_view kLogCategory = "KeyValueStore";

// A record whose offending value is a system error (described by its text).
inline Value errorRecordWithError(std::string_view message, const Error& error, const Value& extra = Value::object()) {
  return makeErrorRecord(message, Value(error.describe()), extra);
}

inline Value keyEntry(const Value& key) {
  Value extra = Value::object();
  extra["key"] = key;
  return extra;
}

// The key check: nullopt for a usable key, else its error record.
inline std::optional<Value> checkKey(const Value& key) {
  if (!key.is_string()) return makeErrorRecord(kKeyNotString, key, keyEntry(key));
  if (key.get_ref<const std::string&>().empty()) return makeErrorRecord(kEmptyKey, key, keyEntry(key));
  return std::nullopt;
}

}  // namespace zol::storage
