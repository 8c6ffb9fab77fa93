#pragma once
// User defaults (NSUserDefaults): the standard suite and named suites, each a plist
// file <suite>.plist under Library/Preferences. Thread-safe; writes reach disk on
// synchronize() and when the object is destroyed.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/value.h"

namespace zol {

class UserDefaults {
 public:
  // `suiteName` is the bundle identifier for the standard suite.
  UserDefaults(std::filesystem::path preferencesDirectory, std::string suiteName);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& suiteName() const { return suiteName_; }
  std::optional<Value> objectForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  void setObject(std::string_view key, Value value);
  void removeObject(std::string_view key);
  Value dictionaryRepresentation() const;

  // Writes pending changes; false when the write failed.
  bool synchronize();
  // Forgets every key of the suite and deletes its file.
  void removePersistentDomain();

 private:
  std::filesystem::path filePath() const;
  void loadIfNeeded() const;

  std::filesystem::path directory_;
  std::string suiteName_;
  mutable std::mutex mutex_;
  mutable Value values_;
  mutable bool loaded_ = false;
  bool dirty_ = false;
};

}  // namespace zol
