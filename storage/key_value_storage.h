#pragma once
// The store's batch operations on one data directory: the manifest (loaded on first
// use), value files for long values and the process-wide memory cache. Each method
// returns the argument list for the operation's completion callback.
//
// Threading: not thread-safe; every call runs on the store's serial queue.
//
// Input the script application may get wrong, each failing only its own item with an
// error record while the rest of the batch goes on:
// - a key that is not a string, or an empty key where one is written or removed;
// - a pair that is not a two-element list, or whose value is not a string
//   ("Entries must be arrays of the form ...");
// - in mergeEntries, a stored or incoming value that parses as JSON but not as an
//   object: "Invalid value - merging needs JSON objects.  Key: " with "key", and the
//   stored value stays as it was;
// - an operation argument that is not a list: one error record, nothing touched.
//
// Crash safety: one record per batch (the whole new manifest and the batch's value
// files) is appended to the journal and flushed; only then is the batch durable and
// answered. The value files are then written in place and the manifest replaced
// (atomically) without flushes of their own, and value files the batch made obsolete
// are deleted after that manifest. A checkpoint (the journal past its size limit,
// unload, destruction) flushes the file system and empties the journal; a journal
// found on load is replayed and checkpointed before anything is read. A manifest that does not parse is moved aside to
// "manifest.json.corrupt-<time>" before the store starts empty. removeAll journals
// an empty manifest, deletes the manifest first and forgets the keys only once it is
// gone; any failure is reported.
//
// Files are read byte for byte: a value read back is exactly the value written.

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/value.h"
#include "storage/batch_journal.h"
#include "storage/manifest.h"
#include "storage/value_cache.h"

namespace zol::storage {

class StoreProcessState;

class KeyValueStorage {
 public:
  static constexpr std::size_t kInlineLimit = 1024;  // UTF-16 units kept in the manifest

  // Journal size past which a batch ends with a checkpoint (like SQLite's auto-checkpoint).
  static constexpr std::size_t kCheckpointBytes = 4 << 20;

  KeyValueStorage(std::filesystem::path dataDirectory, bool excludeFromBackup, StoreProcessState& processState,
                  std::size_t checkpointBytes = kCheckpointBytes);
  ~KeyValueStorage();
  KeyValueStorage(const KeyValueStorage&) = delete;
  KeyValueStorage& operator=(const KeyValueStorage&) = delete;

  ValueList readEntries(const Value& keys);     // [errors, [[key, value|null]...]]
  ValueList writeEntries(const Value& pairs);   // [errors]
  ValueList mergeEntries(const Value& pairs);   // [errors]
  ValueList removeEntries(const Value& keys);   // [errors]
  ValueList removeAll();                        // [record|null]
  ValueList listKeys();                         // [null, [key...]] or [record, null]

  // Checkpoints, then forgets the in-memory manifest; the next operation reads it
  // from disk again.
  void unload();

  const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
  std::filesystem::path manifestPath() const;
  std::filesystem::path valueFilePath(const std::string& key) const;

 private:
  struct Batch {
    Value errors = Value::array();
    bool manifestChanged = false;
    std::unordered_set<std::string> obsoleteValueFiles;       // keys whose files go after the manifest
    std::unordered_map<std::string, std::string> fileValues;  // the text of each key's value file
    // Each key's member before each change (none: no member), in the order of the
    // changes; undone backwards should the batch or a key's file not get onto the disk.
    // A list, not a map: a batch of 10,000 small values paid more for hashing than for
    // writing.
    std::vector<std::pair<std::string, std::optional<Manifest::Member>>> membersBefore;
    // The member of `key` before the batch's first change of it.
    const std::optional<Manifest::Member>& memberBefore(const std::string& key) const;
  };

  std::string cacheKey(const std::string& key) const;
  Value setup();  // null, or the setup's error record
  void applyBackupExclusion();
  void loadManifestText(const std::string& text);
  void preserveCorruptManifest(const std::string& text);
  std::optional<std::string> valueOf(const std::string& key, Value& errors, const Batch* batch = nullptr);
  void writePair(const Value& pair, Batch& batch);
  void mergePair(const Value& pair, Batch& batch);
  void writeValue(const std::string& key, std::string value, Batch& batch);
  void noteChange(const std::string& key, Batch& batch);
  void restoreMember(const std::string& key, const std::optional<Manifest::Member>& before);
  void finish(Batch& batch);
  // False when some keys went back to what they had before the batch.
  bool writeValueFiles(Batch& batch);
  void unwindFailedWrites(Batch& batch, const std::vector<std::pair<std::string, Error>>& failures);
  Expected<void> journalState(std::string_view manifestText,
                              const std::vector<std::pair<const std::string*, const std::string*>>& files);
  void replayJournal();
  bool checkpoint();

  std::filesystem::path dataDirectory_;
  bool excludeFromBackup_;
  StoreProcessState& processState_;
  ValueCache& cache_;
  Manifest manifest_;
  bool loaded_ = false;
  BatchJournal journal_;
  std::size_t checkpointBytes_;
  bool manifestStale_ = false;  // manifest.json lags the journal: a checkpoint writes it
  // Values the journal holds whose file could not be written: served from here and
  // written again at the checkpoint, which keeps the journal until they are.
  std::unordered_map<std::string, std::string> unappliedValues_;
  std::string recordBuffer_;  // the journal record being built
};

}  // namespace zol::storage
