#pragma once
// The store's write-ahead journal file in its data directory: a batch is durable
// once its record is appended and flushed (one fdatasync), so its value files and
// manifest can then be written without flushes of their own. A checkpoint flushes
// those and empties the journal, which stays for the next batches (creating it again
// would cost a flush of the directory); a journal found on load is replayed first.
//
// Threading: not thread-safe; used from the store's serial queue only.

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/foundation/file_descriptor.h"
#include "storage/journal_record.h"

namespace zol::storage {

inline constexpr const char* kJournalFileName = "manifest.json.journal";

class BatchJournal {
 public:
  explicit BatchJournal(std::filesystem::path directory);
  BatchJournal(const BatchJournal&) = delete;
  BatchJournal& operator=(const BatchJournal&) = delete;

  // Appends `record` and flushes it. On failure the journal holds what it held before.
  Expected<void> append(std::string_view record);
  // Bytes of whole records in the journal (0 when there is none).
  std::size_t size() const { return size_; }
  // Whether there may be records not yet checkpointed.
  bool pending() const;

  // The whole records left by an earlier run or by this one; a torn tail is cut off
  // so later records follow the last whole one.
  std::vector<JournalRecord> recover();
  // Empties the journal once everything it records is durable elsewhere.
  Expected<void> clear();
  // Deletes the journal file.
  Expected<void> remove();
  // Lets go of the file (its directory is about to be deleted).
  void close();

  const std::filesystem::path& path() const { return path_; }

 private:
  Expected<void> open();
  Expected<void> flushDirectory() const;

  std::filesystem::path directory_;
  std::filesystem::path path_;
  fs::FileDescriptor file_{-1};
  std::size_t size_ = 0;
  bool tornTail_ = false;  // a failed append may have left bytes past size_
};

}  // namespace zol::storage
