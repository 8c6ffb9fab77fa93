#include "storage/key_value_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "platform/foundation/crypto.h"
#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "storage/journal_record.h"
#include "storage/storage_errors.h"
#include "storage/storage_file.h"
#include "storage/store_locations.h"
#include "storage/store_process_state.h"
#include "storage/text_encoding.h"
#include "storage/unflushed_files.h"

namespace zol::storage {
namespace {

bool isMissing(const Error& error) { return error.domain == "posix" && error.code == ENOENT; }

Value errorsOrNull(Value& errors) { return errors.empty() ? Value(nullptr) : std::move(errors); }

// A braced list would copy its elements: the whole answer, a second time.
ValueList arguments(Value first, Value second) {
  ValueList list;
  list.reserve(2);
  list.push_back(std::move(first));
  list.push_back(std::move(second));
  return list;
}

std::string timestampForFileName() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

void deepMerge(Value& stored, const Value& incoming) {
  for (const auto& [name, member] : incoming.items()) {
    auto existing = stored.find(name);
    if (member.is_object() && existing != stored.end() && existing->is_object()) {
      deepMerge(*existing, member);
    } else {
      stored[name] = member;
    }
  }
}

// Parses `text` as JSON; a failure becomes an error record for `key`.
std::optional<Value> parseJson(const std::string& text, const std::string& key, Value& errors) {
  try {
    return Value::parse(text);
  } catch (const nlohmann::json::parse_error& failure) {
    Value record = errorRecordFromError(Error::make("json", failure.id, failure.what()));
    record["key"] = key;
    errors.push_back(std::move(record));
    return std::nullopt;
  }
}

}  // namespace

KeyValueStorage::KeyValueStorage(std::filesystem::path dataDirectory, bool excludeFromBackup,
                                 StoreProcessState& processState, std::size_t checkpointBytes)
    : dataDirectory_(std::move(dataDirectory)),
      excludeFromBackup_(excludeFromBackup),
      processState_(processState),
      cache_(processState.cache()),
      journal_(dataDirectory_),
      checkpointBytes_(checkpointBytes) {}

KeyValueStorage::~KeyValueStorage() {
  if (loaded_) checkpoint();
}

std::filesystem::path KeyValueStorage::manifestPath() const { return dataDirectory_ / kManifestFileName; }

std::filesystem::path KeyValueStorage::valueFilePath(const std::string& key) const {
  return dataDirectory_ / crypto::md5Hex(key);
}

// Unique per data directory and key like the value file's path, without the digest
// that names the file: a cached read then costs a lookup, not an MD5.
std::string KeyValueStorage::cacheKey(const std::string& key) const {
  std::string text;
  text.reserve(dataDirectory_.native().size() + 1 + key.size());
  text.append(dataDirectory_.native()).push_back('\0');
  text.append(key);
  return text;
}

void KeyValueStorage::unload() {
  if (loaded_) checkpoint();
  unappliedValues_.clear();  // a journal still there brings them back on load
  manifest_.clear();
  loaded_ = false;
}

Value KeyValueStorage::setup() {
  if (!processState_.directoryCreated(dataDirectory_)) {
    auto created = fs::createDirectories(dataDirectory_);
    if (!created) return errorRecordWithError(kFailedToCreateDirectory, created.error());
    processState_.markDirectoryCreated(dataDirectory_);
    // After removeAll the manifest stays loaded, yet the new directory needs the setting too.
    if (loaded_) applyBackupExclusion();
  }
  if (loaded_) return nullptr;

  if (fs::isDirectory(dataDirectory_)) applyBackupExclusion();

  FileRead read = readStorageFile(manifestPath(), kManifestKey);
  removeStagedLeftovers(dataDirectory_);
  if (read.text) {
    loadManifestText(*read.text);
  } else if (!read.error.is_null()) {
    log::error(kLogCategory, "Could not open the existing manifest, perhaps data protection is enabled? " +
                                 describeValue(read.error));
    return read.error;
  } else {
    manifest_.clear();
  }
  replayJournal();
  loaded_ = true;
  return nullptr;
}

// The last whole record holds the manifest of the last acknowledged batch; every
// record's value files are written again in order, since their writes may not have
// happened or reached the disk.
void KeyValueStorage::replayJournal() {
  std::vector<JournalRecord> records = journal_.recover();
  if (records.empty()) {
    if (journal_.pending()) (void)journal_.remove();  // nothing in it was acknowledged
    return;
  }
  std::optional<Manifest> replayed = Manifest::parse(records.back().manifest);
  if (!replayed) {
    log::error(kLogCategory, "The store's journal holds a manifest that does not parse; it is kept for inspection.");
    return;
  }
  unappliedValues_.clear();
  for (const JournalRecord& record : records) {
    for (const auto& [key, text] : record.files) {
      bool touched = false;
      if (auto written = overwriteFile(valueFilePath(key), text, touched); written) {
        unappliedValues_.erase(key);
      } else {
        log::error(kLogCategory, "Failed to write a value while replaying the journal: " + written.error().describe());
        unappliedValues_.insert_or_assign(key, text);
      }
      cache_.remove(cacheKey(key));
    }
  }
  // Value files no key names any more, whether the old manifest or the journal wrote them.
  auto removeIfUnnamed = [&](const std::string& key) {
    const Manifest::Member* now = replayed->find(key);
    if (now && !*now) return;
    (void)fs::removeItem(valueFilePath(key));
    unappliedValues_.erase(key);
  };
  for (const auto& [key, member] : manifest_.members()) {
    if (!member) removeIfUnnamed(key);
  }
  for (const JournalRecord& record : records) {
    for (const auto& [key, text] : record.files) removeIfUnnamed(key);
  }
  manifest_ = std::move(*replayed);
  manifestStale_ = true;
  checkpoint();
}

Expected<void> KeyValueStorage::journalState(
    std::string_view manifestText, const std::vector<std::pair<const std::string*, const std::string*>>& files) {
  // Kept between batches: a fresh megabyte each time costs more in page faults than
  // copying into it.
  recordBuffer_.clear();
  appendJournalRecord(recordBuffer_, manifestText, files);
  auto appended = journal_.append(recordBuffer_);
  if (recordBuffer_.capacity() > checkpointBytes_) std::string().swap(recordBuffer_);
  return appended;
}

// Everything the journal records is flushed to the disk before the journal goes.
bool KeyValueStorage::checkpoint() {
  if (!journal_.pending()) return true;
  // Until every value is in its file the journal is their only copy on disk.
  for (auto pinned = unappliedValues_.begin(); pinned != unappliedValues_.end();) {
    bool touched = false;
    if (auto written = overwriteFile(valueFilePath(pinned->first), pinned->second, touched); !written) {
      log::error(kLogCategory, "Failed to write a value at a checkpoint: " + written.error().describe());
      return false;
    }
    pinned = unappliedValues_.erase(pinned);
  }
  if (manifestStale_) {
    if (auto written = fs::writeFileAtomically(manifestPath(), manifest_.serialize()); !written) {
      log::error(kLogCategory, "Failed to write the manifest at a checkpoint: " + written.error().describe());
      return false;
    }
    manifestStale_ = false;
  }
  fs::FileDescriptor directory(::open(dataDirectory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0 || ::syncfs(directory.get()) != 0) {
    log::error(kLogCategory, "Failed to flush the store at a checkpoint: " + Error::posix(errno).describe());
    return false;
  }
  if (auto emptied = journal_.clear(); !emptied) {
    log::error(kLogCategory, "Failed to empty the store's journal: " + emptied.error().describe());
    return false;
  }
  return true;
}

void KeyValueStorage::applyBackupExclusion() {
  if (auto excluded = fs::setExcludedFromBackup(dataDirectory_, excludeFromBackup_); !excluded) {
    log::warning(kLogCategory,
                 "Failed to set the backup exclusion of the storage directory: " + excluded.error().describe());
  }
}

void KeyValueStorage::loadManifestText(const std::string& text) {
  std::size_t skipped = 0;
  if (auto parsed = Manifest::parse(text, &skipped)) {
    manifest_ = std::move(*parsed);
    if (skipped > 0) {
      log::warning(kLogCategory, "Ignored " + std::to_string(skipped) +
                                     " manifest members that are neither text nor null.");
    }
    return;
  }
  manifest_.clear();
  preserveCorruptManifest(text);
}

// Starting empty would overwrite the only index of the stored values with the next
// write; keep the unreadable one beside it so they can still be recovered.
void KeyValueStorage::preserveCorruptManifest(const std::string& text) {
  const std::string base = std::string(kManifestFileName) + ".corrupt-" + timestampForFileName();
  std::filesystem::path aside = dataDirectory_ / base;
  for (int attempt = 1; fs::exists(aside); ++attempt) aside = dataDirectory_ / (base + "-" + std::to_string(attempt));

  std::error_code renameError;
  std::filesystem::rename(manifestPath(), aside, renameError);
  if (renameError) {
    if (auto copied = fs::writeFileAtomically(aside, text); !copied) {
      log::error(kLogCategory, "Failed to parse manifest - creating a new one. Could not keep the unreadable manifest (" +
                                   copied.error().describe() + ")");
      return;
    }
  }
  log::error(kLogCategory,
             "Failed to parse manifest - creating a new one. The unreadable manifest was moved to " + aside.string());
}

std::optional<std::string> KeyValueStorage::valueOf(const std::string& key, Value& errors, const Batch* batch) {
  const Manifest::Member* member = manifest_.find(key);
  if (!member) return std::nullopt;
  if (*member) return **member;

  if (batch) {
    if (auto staged = batch->fileValues.find(key); staged != batch->fileValues.end()) return staged->second;
  }
  if (auto pinned = unappliedValues_.find(key); pinned != unappliedValues_.end()) return pinned->second;
  if (auto cached = cache_.get(cacheKey(key))) return cached;
  FileRead read = readStorageFile(valueFilePath(key), key);
  if (read.text) {
    cache_.put(cacheKey(key), *read.text);
    return std::move(read.text);
  }
  if (read.error.is_null()) {
    manifest_.erase(key);  // the file is gone: so is the value
  } else {
    // Unreadable is not gone (the device may be locked): keep the key for a later try.
    errors.push_back(std::move(read.error));
  }
  return std::nullopt;
}

ValueList KeyValueStorage::readEntries(const Value& keys) {
  if (!keys.is_array()) return {Value::array({makeErrorRecord(kNotAList, keys)}), nullptr};
  if (Value failure = setup(); !failure.is_null()) return {Value::array({std::move(failure)}), nullptr};

  // The answer is built in place: its allocations are most of a read's cost.
  Value errors = Value::array();
  Value result = Value::array();
  auto& pairs = result.get_ref<Value::array_t&>();
  pairs.reserve(keys.size());
  for (const Value& key : keys) {
    auto& pair = pairs.emplace_back(Value::value_t::array).get_ref<Value::array_t&>();
    pair.reserve(2);
    pair.push_back(key);
    if (!key.is_string()) {
      errors.push_back(*checkKey(key));
      pair.emplace_back(nullptr);
      continue;
    }
    std::optional<std::string> value = valueOf(key.get_ref<const std::string&>(), errors);
    if (value) {
      pair.emplace_back(std::move(*value));
    } else {
      pair.emplace_back(nullptr);
    }
  }
  return arguments(errorsOrNull(errors), std::move(result));
}

ValueList KeyValueStorage::writeEntries(const Value& pairs) {
  if (!pairs.is_array()) return {Value::array({makeErrorRecord(kNotAList, pairs)})};
  if (Value failure = setup(); !failure.is_null()) return {Value::array({std::move(failure)})};

  Batch batch;
  for (const Value& pair : pairs) writePair(pair, batch);
  finish(batch);
  return {errorsOrNull(batch.errors)};
}

ValueList KeyValueStorage::mergeEntries(const Value& pairs) {
  if (!pairs.is_array()) return {Value::array({makeErrorRecord(kNotAList, pairs)})};
  if (Value failure = setup(); !failure.is_null()) return {Value::array({std::move(failure)})};

  Batch batch;
  for (const Value& pair : pairs) mergePair(pair, batch);
  finish(batch);
  return {errorsOrNull(batch.errors)};
}

ValueList KeyValueStorage::removeEntries(const Value& keys) {
  if (!keys.is_array()) return {Value::array({makeErrorRecord(kNotAList, keys)})};
  if (Value failure = setup(); !failure.is_null()) return {Value::array({std::move(failure)})};

  Batch batch;
  for (const Value& keyValue : keys) {
    if (auto invalid = checkKey(keyValue)) {
      batch.errors.push_back(std::move(*invalid));
      continue;
    }
    const std::string& key = keyValue.get_ref<const std::string&>();
    const Manifest::Member* member = manifest_.find(key);
    if (!member) continue;
    noteChange(key, batch);
    batch.fileValues.erase(key);
    if (!*member) {
      batch.obsoleteValueFiles.insert(key);
      cache_.remove(cacheKey(key));
    }
    manifest_.erase(key);
    batch.manifestChanged = true;
  }
  finish(batch);
  return {errorsOrNull(batch.errors)};
}

ValueList KeyValueStorage::removeAll() {
  // The manifest goes first: a crash part-way leaves an empty store rather than an
  // index naming value files that are already deleted. Memory follows the disk: while
  // the manifest is still there, so are its keys, or the next write would drop them.
  // A journal would replay its batches over the missing manifest: it records the
  // empty store first.
  const bool journaled = journal_.pending();
  if (journaled) {
    if (auto emptied = journalState("{}", {}); !emptied) {
      return {errorRecordWithError(kFailedToDeleteDirectory, emptied.error())};
    }
  }
  auto removedManifest = fs::removeItem(manifestPath());
  if (!removedManifest && !isMissing(removedManifest.error())) {
    if (journaled) (void)journalState(manifest_.serialize(), {});  // the keys are still there
    return {errorRecordWithError(kFailedToDeleteDirectory, removedManifest.error())};
  }
  journal_.close();
  manifestStale_ = false;
  unappliedValues_.clear();
  manifest_.clear();
  loaded_ = true;
  cache_.clear();
  processState_.forgetDirectoryCreated(dataDirectory_);

  auto removed = fs::removeItem(dataDirectory_);
  if (!removed && !isMissing(removed.error())) return {errorRecordWithError(kFailedToDeleteDirectory, removed.error())};
  return {nullptr};
}

ValueList KeyValueStorage::listKeys() {
  if (Value failure = setup(); !failure.is_null()) return {std::move(failure), nullptr};
  Value keys = Value::array();
  for (const auto& [key, member] : manifest_.members()) keys.push_back(key);
  return arguments(nullptr, std::move(keys));
}

void KeyValueStorage::writePair(const Value& pair, Batch& batch) {
  if (!pair.is_array() || pair.size() != 2) {
    log::error(kLogCategory, std::string(kBadEntry) + describeValue(pair));
    batch.errors.push_back(makeErrorRecord(kBadEntry, pair));
    return;
  }
  if (auto invalid = checkKey(pair[0])) {
    batch.errors.push_back(std::move(*invalid));
    return;
  }
  if (!pair[1].is_string()) {
    batch.errors.push_back(makeErrorRecord(kBadEntry, pair));
    return;
  }
  writeValue(pair[0].get<std::string>(), pair[1].get<std::string>(), batch);
}

void KeyValueStorage::mergePair(const Value& pair, Batch& batch) {
  if (!pair.is_array() || pair.size() != 2 || !pair[1].is_string()) {
    log::error(kLogCategory, std::string(kBadEntry) + describeValue(pair));
    batch.errors.push_back(makeErrorRecord(kBadEntry, pair));
    return;
  }
  if (!pair[0].is_string()) {
    batch.errors.push_back(*checkKey(pair[0]));
    return;
  }
  const std::string& key = pair[0].get_ref<const std::string&>();
  const std::size_t errorsBefore = batch.errors.size();
  std::optional<std::string> current = valueOf(key, batch.errors, &batch);
  if (batch.errors.size() != errorsBefore) return;
  if (!current) {
    writePair(pair, batch);
    return;
  }

  std::optional<Value> stored = parseJson(*current, key, batch.errors);
  if (!stored) return;
  std::optional<Value> incoming = parseJson(pair[1].get_ref<const std::string&>(), key, batch.errors);
  if (!incoming) return;
  if (!stored->is_object() || !incoming->is_object()) {
    batch.errors.push_back(makeErrorRecord(kMergeNeedsObjects, key, keyEntry(key)));
    return;
  }
  deepMerge(*stored, *incoming);
  writeValue(key, stored->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), batch);
}

const std::optional<Manifest::Member>& KeyValueStorage::Batch::memberBefore(const std::string& key) const {
  for (const auto& [changed, before] : membersBefore) {
    if (changed == key) return before;
  }
  static const std::optional<Manifest::Member> kNone;
  return kNone;
}

void KeyValueStorage::noteChange(const std::string& key, Batch& batch) {
  const Manifest::Member* member = manifest_.find(key);
  batch.membersBefore.emplace_back(key, member ? std::optional<Manifest::Member>(*member) : std::nullopt);
}

void KeyValueStorage::restoreMember(const std::string& key, const std::optional<Manifest::Member>& before) {
  if (before) {
    manifest_.set(key, *before);
  } else {
    manifest_.erase(key);
  }
  cache_.remove(cacheKey(key));
}

void KeyValueStorage::writeValue(const std::string& key, std::string value, Batch& batch) {
  if (utf16Length(value) > kInlineLimit) {
    noteChange(key, batch);
    const Manifest::Member* member = manifest_.find(key);
    batch.obsoleteValueFiles.erase(key);
    if (!member || *member) {
      manifest_.set(key, std::nullopt);
      batch.manifestChanged = true;
    }
    cache_.put(cacheKey(key), value);
    batch.fileValues.insert_or_assign(key, std::move(value));
    return;
  }
  noteChange(key, batch);
  const Manifest::Member* member = manifest_.find(key);
  batch.fileValues.erase(key);
  if (member && !*member) {
    batch.obsoleteValueFiles.insert(key);
    cache_.remove(cacheKey(key));
  }
  manifest_.set(key, std::move(value));
  batch.manifestChanged = true;
}

void KeyValueStorage::finish(Batch& batch) {
  if (batch.membersBefore.empty()) return;
  std::string manifestText = manifest_.serialize();
  std::vector<std::pair<const std::string*, const std::string*>> files;
  files.reserve(batch.fileValues.size());
  for (const auto& [key, value] : batch.fileValues) files.emplace_back(&key, &value);
  if (auto journaled = journalState(manifestText, files); !journaled) {
    // Not durable, so not done: memory goes back to what the disk still says.
    for (auto change = batch.membersBefore.rbegin(); change != batch.membersBefore.rend(); ++change) {
      restoreMember(change->first, change->second);
    }
    for (const auto& [key, value] : batch.fileValues) {
      batch.errors.push_back(errorRecordWithError(kFailedToWriteValue, journaled.error(), keyEntry(key)));
    }
    if (batch.manifestChanged) batch.errors.push_back(errorRecordWithError(kFailedToWriteManifest, journaled.error()));
    return;
  }

  if (!writeValueFiles(batch)) manifestText = manifest_.serialize();  // some keys kept their old state
  if (batch.manifestChanged || manifestStale_) {
    if (auto written = replaceFileWithoutFlush(manifestPath(), manifestText); !written) {
      // The old manifest still names the old value files, so they stay; the journal
      // holds the new one for the next checkpoint or load.
      manifestStale_ = true;
      batch.errors.push_back(errorRecordWithError(kFailedToWriteManifest, written.error()));
      return;
    }
    manifestStale_ = false;
  }
  for (const std::string& key : batch.obsoleteValueFiles) (void)fs::removeItem(valueFilePath(key));
  if (journal_.size() >= checkpointBytes_) checkpoint();
}

// After the journal's flush: a file that could not even be opened is untouched, so
// its key keeps what it had before the batch. One damaged by a failed write keeps
// the new value in memory, which the journal holds, until a checkpoint writes it.
bool KeyValueStorage::writeValueFiles(Batch& batch) {
  std::vector<std::pair<std::string, Error>> untouched;
  for (const auto& [key, value] : batch.fileValues) {
    bool touched = false;
    if (auto written = overwriteFile(valueFilePath(key), value, touched); written) {
      unappliedValues_.erase(key);
    } else if (!touched) {
      untouched.emplace_back(key, written.error());
    } else {
      log::error(kLogCategory, "Failed to write a value; the journal keeps it: " + written.error().describe());
      unappliedValues_.insert_or_assign(key, value);
    }
  }
  if (!unappliedValues_.empty()) {
    for (const auto& [key, before] : batch.membersBefore) {
      if (!batch.fileValues.contains(key)) unappliedValues_.erase(key);
    }
  }
  if (untouched.empty()) return true;
  unwindFailedWrites(batch, untouched);
  return false;
}

// The journal is told of the unwound keys too: its last record must match what is on
// disk and in memory.
void KeyValueStorage::unwindFailedWrites(Batch& batch, const std::vector<std::pair<std::string, Error>>& failures) {
  std::vector<std::pair<std::string, std::string>> restoredFiles;
  for (const auto& [key, error] : failures) {
    const std::optional<Manifest::Member>& before = batch.memberBefore(key);
    restoreMember(key, before);
    batch.fileValues.erase(key);
    batch.errors.push_back(errorRecordWithError(kFailedToWriteValue, error, keyEntry(key)));
    // The old text is still in its file (or pinned); a replay must not leave the new one.
    if (before && !*before) {
      if (auto pinned = unappliedValues_.find(key); pinned != unappliedValues_.end()) {
        restoredFiles.emplace_back(key, pinned->second);
      } else if (FileRead old = readStorageFile(valueFilePath(key), key); old.text) {
        restoredFiles.emplace_back(key, *old.text);
      }
    }
  }
  std::vector<std::pair<const std::string*, const std::string*>> files;
  for (const auto& [key, value] : restoredFiles) files.emplace_back(&key, &value);
  if (auto journaled = journalState(manifest_.serialize(), files); !journaled) {
    log::error(kLogCategory, "Failed to journal values that did not get in place: " + journaled.error().describe());
  }
}

}  // namespace zol::storage
