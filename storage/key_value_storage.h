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
// Crash safety: a batch's value files are written aside, flushed and renamed into
// place before the manifest that names them is written (atomically), and value files
// the batch made obsolete are deleted only after that manifest is on disk. A manifest that does not parse is moved
// aside to "manifest.json.corrupt-<time>" before the store starts empty. removeAll
// deletes the manifest first and forgets the keys only once it is gone; any failure
// is reported.
//
// Files are read byte for byte: a value read back is exactly the value written.

#include <filesystem>
#include <string>
#include <unordered_set>

#include "platform/value.h"
#include "storage/manifest.h"
#include "storage/staged_value_files.h"
#include "storage/value_cache.h"

namespace zol::storage {

class StoreProcessState;

class KeyValueStorage {
 public:
  static constexpr std::size_t kInlineLimit = 1024;  // UTF-16 units kept in the manifest

  KeyValueStorage(std::filesystem::path dataDirectory, bool excludeFromBackup, StoreProcessState& processState);
  KeyValueStorage(const KeyValueStorage&) = delete;
  KeyValueStorage& operator=(const KeyValueStorage&) = delete;

  ValueList readEntries(const Value& keys);     // [errors, [[key, value|null]...]]
  ValueList writeEntries(const Value& pairs);   // [errors]
  ValueList mergeEntries(const Value& pairs);   // [errors]
  ValueList removeEntries(const Value& keys);   // [errors]
  ValueList removeAll();                        // [record|null]
  ValueList listKeys();                         // [null, [key...]] or [record, null]

  // Forgets the in-memory manifest; the next operation reads it from disk again.
  void unload();

  const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
  std::filesystem::path manifestPath() const;
  std::filesystem::path valueFilePath(const std::string& key) const;

 private:
  struct Batch {
    Value errors = Value::array();
    bool manifestChanged = false;
    std::unordered_set<std::string> obsoleteValueFiles;  // keys whose files go after the manifest
    StagedValueFiles valueFiles;                         // go in place before the manifest
    // Members as they were before the batch first staged a value file for the key
    // (none: no member), to restore should that file not get into place.
    std::unordered_map<std::string, std::optional<Manifest::Member>> membersBeforeStaging;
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
  void finish(Batch& batch);

  std::filesystem::path dataDirectory_;
  bool excludeFromBackup_;
  StoreProcessState& processState_;
  ValueCache& cache_;
  Manifest manifest_;
  bool loaded_ = false;
};

}  // namespace zol::storage
