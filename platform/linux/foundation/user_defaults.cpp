/*
 * Keeps the settings of one suite in memory and stores them as a binary property list. The file is
 * loaded on first use, changes only mark the data as dirty, and synchronize or the destructor
 * writes it out. The public methods take the mutex themselves, so one must not call another while
 * holding it.
 */
#include "platform/foundation/user_defaults.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/foundation/file_system.h"
#include "platform/foundation/property_list.h"
#include "platform/log.h"

namespace zol {
namespace {
constexpr std::string_view kLogCategory = "UserDefaults";
}

UserDefaults::UserDefaults(std::filesystem::path preferencesDirectory, std::string suiteName)
    : directory_(std::move(preferencesDirectory)), suiteName_(std::move(suiteName)) {}

// Last chance to store pending changes; a failure is only logged.
UserDefaults::~UserDefaults() { synchronize(); }

std::filesystem::path UserDefaults::filePath() const { return directory_ / (suiteName_ + ".plist"); }

// Expects the caller to hold the mutex. The flag is set before reading, so the file is tried once
// even when it is missing or unreadable, and the suite then starts empty.
void UserDefaults::loadIfNeeded() const {
  if (loaded_) return;
  loaded_ = true;
  values_ = Value::object();
  const auto path = filePath();
  if (!fs::exists(path)) return;
  auto stored = readPropertyList(path);
  if (stored && stored->is_object()) {
    values_ = std::move(stored).value();
    return;
  }
  // Keep the unreadable file aside instead of overwriting it with the next write.
  auto aside = path;
  aside += ".corrupt";
  std::error_code ignored;
  std::filesystem::rename(path, aside, ignored);
  log::error(kLogCategory, "unreadable defaults of suite " + suiteName_ + " moved to " + aside.string() + ": " +
                               (stored ? std::string("not a dictionary") : stored.error().describe()));
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  auto found = values_.find(std::string(key));
  if (found == values_.end()) return std::nullopt;
  return *found;
}

// Takes no lock of its own because objectForKey locks and returns a copy. Numbers are true unless
// zero. Strings are true for "yes" or "true" in any case, or when they begin with a digit from 1
// to 9, so "1" is true while "0" and "no" are false. A missing key and any other type give false.
bool UserDefaults::boolForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return value->get<double>() != 0;
  if (value->is_string()) {
    std::string text = value->get<std::string>();
    // tolower is undefined for negative values, so the characters are passed as unsigned.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "yes" || text == "true") return true;
    return !text.empty() && text.front() >= '1' && text.front() <= '9';
  }
  return false;
}

void UserDefaults::setObject(std::string_view key, Value value) {
  // Storing null means removing the key. This happens before the lock is taken, since removeObject
  // locks the same mutex.
  if (value.is_null()) {
    removeObject(key);
    return;
  }
  // One value that cannot be serialised would make every later write of the whole suite fail, so
  // it is kept out here.
  if (!isPropertyListCompatible(value)) {
    log::error(kLogCategory, "not stored: the value for key " + std::string(key) + " holds a null");
    return;
  }
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  values_[std::string(key)] = std::move(value);
  dirty_ = true;
}

void UserDefaults::removeObject(std::string_view key) {
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  // Removing a key that is not there causes no write.
  if (values_.erase(std::string(key)) > 0) dirty_ = true;
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  return values_;
}

// Returns true when there is nothing to write. Each change loads the file first, so dirty data
// always includes the stored values and the write does not lose them.
bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  if (auto made = fs::createDirectories(directory_); !made) {
    log::error(kLogCategory, "cannot write suite " + suiteName_ + ": " + made.error().describe());
    return false;
  }
  if (auto written = writePropertyList(filePath(), values_, PropertyListFormat::Binary); !written) {
    log::error(kLogCategory, "cannot write suite " + suiteName_ + ": " + written.error().describe());
    return false;
  }
  // Cleared only after a successful write, so a failed one is tried again on the next call.
  dirty_ = false;
  return true;
}

void UserDefaults::removePersistentDomain() {
  std::lock_guard lock(mutex_);
  values_ = Value::object();
  // The empty state counts as loaded; otherwise a file that could not be removed would be read
  // back on the next access.
  loaded_ = true;
  dirty_ = false;
  // A suite that was never written has no file, which is not worth an error.
  if (auto removed = fs::removeItem(filePath()); !removed && removed.error().code != ENOENT) {
    log::error(kLogCategory, "cannot remove suite " + suiteName_ + ": " + removed.error().describe());
  }
}

}  // namespace zol
