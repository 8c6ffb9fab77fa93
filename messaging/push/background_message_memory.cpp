/*
 * Answers whether a message identifier was seen before from a map of expiry times that mirrors a
 * JSON object on disk. The first query reads the file; a query that finds no live entry adds one
 * and rewrites the whole file. One mutex is held across lookup, insertion and writing, and both
 * Locked helpers rely on their caller holding it.
 */
#include "messaging/push/background_message_memory.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "platform/value.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";

std::int64_t secondsOf(Date date) {
  return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
}

}  // namespace

BackgroundMessageMemory::BackgroundMessageMemory(std::filesystem::path file) : file_(std::move(file)) {}

void BackgroundMessageMemory::loadLocked() {
  if (loaded_) return;
  // Set before the read, so a missing or unreadable file is tried once and the map then simply
  // starts empty.
  loaded_ = true;
  if (!fs::exists(file_)) return;
  auto text = fs::readFile(file_);
  Value stored = text ? Value::parse(*text, nullptr, /*allow_exceptions=*/false) : Value();
  if (!stored.is_object()) {
    log::warning(kLogCategory, "the remembered background messages could not be read; starting afresh");
    return;
  }
  for (const auto& [identifier, expiry] : stored.items())
    if (expiry.is_number_integer()) expiries_[identifier] = expiry.get<std::int64_t>();
}

void BackgroundMessageMemory::saveLocked(Date now) {
  const std::int64_t nowSeconds = secondsOf(now);
  // An entry expiring in the current second counts as expired, matching the strict comparison in
  // rememberUnlessKnown.
  std::erase_if(expiries_, [nowSeconds](const auto& entry) { return entry.second <= nowSeconds; });
  if (expiries_.size() > kCapacity) {
    std::vector<std::pair<std::int64_t, std::string>> byExpiry;
    for (const auto& [identifier, expiry] : expiries_) byExpiry.emplace_back(expiry, identifier);
    std::sort(byExpiry.begin(), byExpiry.end());
    // Sorted by expiry, so the entries soonest to expire go first: with 1003 entries, i runs from
    // 0 to 2 and three are erased.
    for (std::size_t i = 0; i + kCapacity < byExpiry.size(); ++i) expiries_.erase(byExpiry[i].second);
  }
  Value stored = Value::object();
  for (const auto& [identifier, expiry] : expiries_) stored[identifier] = expiry;
  auto directory = fs::createDirectories(file_.parent_path());
  auto written = directory ? fs::writeFileAtomically(file_, stored.dump()) : directory;
  if (!written) log::warning(kLogCategory, "could not remember background messages: " + written.error().message);
}

bool BackgroundMessageMemory::rememberUnlessKnown(const std::string& identifier, Date now, Date expiry) {
  std::lock_guard lock(mutex_);
  loadLocked();
  if (auto found = expiries_.find(identifier); found != expiries_.end() && found->second > secondsOf(now)) return true;
  // Also overwrites an expired entry. If the new expiry is not later than now, saveLocked drops it
  // again at once.
  expiries_[identifier] = secondsOf(expiry);
  saveLocked(now);
  return false;
}

}  // namespace zol::messaging
