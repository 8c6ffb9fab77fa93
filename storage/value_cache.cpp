/*
 * Implements least-recently-used eviction with a map for lookup and a list of keys for order, each
 * map entry holding the iterator of its own list node. The map, the list and totalCost_ change
 * together under one mutex, so they stay in step.
 */
#include "storage/value_cache.h"

#include "storage/text_encoding.h"

namespace zol::storage {

std::optional<std::string> ValueCache::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // splice relinks the node without copying it, so the iterator stored in the entry stays valid.
  recency_.splice(recency_.begin(), recency_, found->second.recency);
  return found->second.value;
}

void ValueCache::put(const std::string& key, std::string value) {
  const std::size_t cost = utf16Length(value);
  std::lock_guard lock(mutex_);
  // The old value goes even when the new one is too large to keep; otherwise get would return a
  // stale value.
  if (auto found = entries_.find(key); found != entries_.end()) removeLocked(found);
  if (cost > costLimit_) return;
  while (totalCost_ + cost > costLimit_ && !recency_.empty()) removeLocked(entries_.find(recency_.back()));
  recency_.push_front(key);
  entries_.emplace(key, Entry{std::move(value), cost, recency_.begin()});
  totalCost_ += cost;
}

void ValueCache::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto found = entries_.find(key); found != entries_.end()) removeLocked(found);
}

void ValueCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  recency_.clear();
  totalCost_ = 0;
}

std::size_t ValueCache::totalCost() const {
  std::lock_guard lock(mutex_);
  return totalCost_;
}

std::size_t ValueCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// Call with mutex_ held. The list node is erased first, since the iterator to it is lost with the
// map entry.
void ValueCache::removeLocked(std::unordered_map<std::string, Entry>::iterator entry) {
  totalCost_ -= entry->second.cost;
  recency_.erase(entry->second.recency);
  entries_.erase(entry);
}

}  // namespace zol::storage
