/*
 * Reads and changes one options record under a lock flag: both setters call checkUnlocked before
 * they touch a field, so a refused change leaves the record as it was. lockedCopy sets the flag on
 * the copy alone, and nothing here clears it again.
 */
#include "messaging/service_options.h"

#include <array>

namespace zol::messaging {
namespace {

constexpr std::array<std::string_view, 3> kAnalyticsKeys = {
    "IS_MEASUREMENT_ENABLED", "FIREBASE_ANALYTICS_COLLECTION_ENABLED", "FIREBASE_ANALYTICS_COLLECTION_DEACTIVATED"};

// The property list is asked first, then the dictionary; null means that neither has the key.
Value analyticsSetting(std::string_view key, const Value& dictionary, const Value& info) {
  const std::string name(key);
  if (info.is_object() && info.contains(name)) return info.at(name);
  if (dictionary.is_object() && dictionary.contains(name)) return dictionary.at(name);
  return nullptr;
}

}  // namespace

std::optional<std::string> ServiceOptions::text(std::string_view key) const {
  auto found = dictionary_.find(std::string(key));
  // An entry that isn't text reads the same as an absent one.
  if (found == dictionary_.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Expected<void> ServiceOptions::checkUnlocked() const {
  if (locked_) return unexpected(Error::make(std::string(kServiceOptionsDomain), 1, std::string(kOptionsLockedMessage)));
  return {};
}

Expected<void> ServiceOptions::setText(std::string_view key, std::optional<std::string> value) {
  ZOL_TRY(checkUnlocked());
  if (value)
    dictionary_[std::string(key)] = std::move(*value);
  else
    dictionary_.erase(std::string(key));
  return {};
}

Expected<void> ServiceOptions::setAppGroupId(std::optional<std::string> value) {
  ZOL_TRY(checkUnlocked());
  appGroupId_ = std::move(value);
  return {};
}

ServiceOptions ServiceOptions::lockedCopy() const {
  ServiceOptions copy = *this;
  copy.locked_ = true;
  return copy;
}

// The lock flag isn't compared, so a locked copy still equals its source.
bool ServiceOptions::equals(const ServiceOptions& other, const Value& info) const {
  if (dictionary_ != other.dictionary_ || appGroupId_ != other.appGroupId_) return false;
  for (auto key : kAnalyticsKeys)
    if (analyticsSetting(key, dictionary_, info) != analyticsSetting(key, other.dictionary_, info)) return false;
  return true;
}

}  // namespace zol::messaging
