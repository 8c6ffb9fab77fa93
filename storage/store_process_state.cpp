/*
 * Keeps what the process shares, guarded by mutex_: one serial queue, one live storage per data
 * directory and the set of directories marked as created.
 */
#include "storage/store_process_state.h"

#include "storage/key_value_storage.h"

namespace zol::storage {

StoreProcessState& StoreProcessState::shared() {
  static StoreProcessState* state = new StoreProcessState();  // never destroyed: queues may outlive main()
  return *state;
}

std::shared_ptr<TaskRunner> StoreProcessState::queue(Dispatch& dispatch) {
  std::lock_guard lock(mutex_);
  // A different Dispatch gets a new queue, which replaces the cached one.
  if (!queue_ || queueOwner_ != &dispatch) {
    queue_ = dispatch.createSerialQueue("KeyValueStore");
    queueOwner_ = &dispatch;
  }
  return queue_;
}

std::shared_ptr<KeyValueStorage> StoreProcessState::storage(const std::filesystem::path& dataDirectory,
                                                            bool excludeFromBackup) {
  std::lock_guard lock(mutex_);
  // The map holds weak pointers, so it does not keep a storage alive, and an expired entry is
  // filled anew. The lock is held through construction so that two callers cannot make two
  // storages for one directory. An existing storage is returned without regard to
  // excludeFromBackup.
  std::weak_ptr<KeyValueStorage>& entry = storages_[dataDirectory];
  if (auto existing = entry.lock()) return existing;
  auto made = std::make_shared<KeyValueStorage>(dataDirectory, excludeFromBackup, *this);
  entry = made;
  return made;
}

bool StoreProcessState::directoryCreated(const std::filesystem::path& directory) const {
  std::lock_guard lock(mutex_);
  return createdDirectories_.contains(directory);
}

void StoreProcessState::markDirectoryCreated(const std::filesystem::path& directory) {
  std::lock_guard lock(mutex_);
  createdDirectories_.insert(directory);
}

void StoreProcessState::forgetDirectoryCreated(const std::filesystem::path& directory) {
  std::lock_guard lock(mutex_);
  createdDirectories_.erase(directory);
}

void StoreProcessState::resetForTesting() {
  std::lock_guard lock(mutex_);
  queue_.reset();
  queueOwner_ = nullptr;
  createdDirectories_.clear();
  storages_.clear();
  cache_.clear();
}

}  // namespace zol::storage
