#pragma once
// What every store instance of the process shares: the one serial queue all
// operations run on, the storage (manifest in memory) of each data directory, the
// memory cache of file-held values, and which data directories this process has
// already created. Thread-safe.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/dispatch.h"
#include "storage/value_cache.h"

namespace zol::storage {

class KeyValueStorage;

class StoreProcessState {
 public:
  static StoreProcessState& shared();

  // The serial queue, created from `dispatch` on first use. A different Dispatch
  // (only tests make several) gets a queue of its own that replaces the old one.
  std::shared_ptr<TaskRunner> queue(Dispatch& dispatch);

  // The storage of `dataDirectory`, made on first request and kept while an instance
  // holds it. Instances on one directory share it: each keeping a manifest of its own
  // would write back only its own keys. Use it on the queue only.
  std::shared_ptr<KeyValueStorage> storage(const std::filesystem::path& dataDirectory, bool excludeFromBackup);

  ValueCache& cache() { return cache_; }

  bool directoryCreated(const std::filesystem::path& directory) const;
  void markDirectoryCreated(const std::filesystem::path& directory);
  void forgetDirectoryCreated(const std::filesystem::path& directory);

  // Forgets the queue, the storages, the cache and the created directories. Tests call
  // it between cases, before the Dispatch the queue came from goes away.
  void resetForTesting();

 private:
  StoreProcessState() = default;

  mutable std::mutex mutex_;
  Dispatch* queueOwner_ = nullptr;
  std::shared_ptr<TaskRunner> queue_;
  std::set<std::filesystem::path> createdDirectories_;
  std::map<std::filesystem::path, std::weak_ptr<KeyValueStorage>> storages_;
  ValueCache cache_;
};

}  // namespace zol::storage
