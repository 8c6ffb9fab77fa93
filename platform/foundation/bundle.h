#pragma once
// A bundle: a directory with an Info.plist and resources (NSBundle).
// Immutable after open; thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

class Bundle {
 public:
  // Reads `directory`/Info.plist (XML or binary). A missing Info.plist gives an empty
  // info dictionary; an unreadable one is an error.
  static Expected<Bundle> open(std::filesystem::path directory);

  const std::filesystem::path& bundlePath() const { return path_; }
  // CFBundleIdentifier, or "" when absent.
  std::string bundleIdentifier() const;
  // Info.plist as a Value (dates become ISO 8601 texts, data becomes Base64 text).
  const Value& infoDictionary() const { return info_; }
  std::optional<Value> objectForInfoDictionaryKey(std::string_view key) const;

  // URLForResource:withExtension: the path of `name`.`extension` in the bundle's
  // top directory when it exists as a regular file; looked up on every call.
  std::optional<std::filesystem::path> urlForResource(std::string_view name, std::string_view extension) const;

 private:
  Bundle(std::filesystem::path path, Value info) : path_(std::move(path)), info_(std::move(info)) {}
  std::filesystem::path path_;
  Value info_;
};

}  // namespace zol
