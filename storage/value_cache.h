#pragma once
// The memory cache of values that live in value files, shared by every store
// instance of the process. The cost of an entry is its value's length in UTF-16 code
// units; when the total passes the limit, the least recently used entries go first.
// A value costing more than the whole limit is not kept.
// Thread-safe: the memory-warning observer empties it from any thread.

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zol::storage {

class ValueCache {
 public:
  static constexpr std::size_t kDefaultCostLimit = 2'097'152;

  explicit ValueCache(std::size_t costLimit = kDefaultCostLimit) : costLimit_(costLimit) {}
  ValueCache(const ValueCache&) = delete;
  ValueCache& operator=(const ValueCache&) = delete;

  std::optional<std::string> get(const std::string& key);
  void put(const std::string& key, std::string value);
  void remove(const std::string& key);
  void clear();

  std::size_t totalCost() const;
  std::size_t count() const;

 private:
  struct Entry {
    std::string value;
    std::size_t cost;
    std::list<std::string>::iterator recency;
  };
  void removeLocked(std::unordered_map<std::string, Entry>::iterator entry);

  const std::size_t costLimit_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> recency_;  // front: most recently used
  std::size_t totalCost_ = 0;
};

}  // namespace zol::storage
