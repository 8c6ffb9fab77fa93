#pragma once
// The value files of one batch: each is written beside its final name first and
// renamed into place once the batch's journal record is on disk. Until commit()
// nothing is visible under a value file's name.
//
// Threading: one batch at a time, on the store's serial queue. Files still staged
// when the object is destroyed are removed.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/expected.h"

namespace zol::storage {

class StagedValueFiles {
 public:
  StagedValueFiles() = default;
  ~StagedValueFiles();
  StagedValueFiles(const StagedValueFiles&) = delete;
  StagedValueFiles& operator=(const StagedValueFiles&) = delete;

  // Writes `bytes` to a new file beside `target`; replaces what was staged for `key`.
  Expected<void> stage(const std::string& key, const std::filesystem::path& target, std::string_view bytes);
  // Drops what was staged for `key`, if anything.
  void discard(const std::string& key);
  bool empty() const { return staged_.empty(); }

  // Renames each staged file to its target, without flushing: the store's journal
  // holds the batch until a checkpoint flushes the directory. Returns the keys whose
  // file could not be put in place, with the error.
  std::vector<std::pair<std::string, Error>> commit();

  // Replaces `target` with `bytes` by writing aside and renaming, without flushing.
  static Expected<void> replaceWithoutFlush(const std::filesystem::path& target, std::string_view bytes);

  // Removes staged files left by a process that died before committing them.
  static void removeLeftovers(const std::filesystem::path& directory);

 private:
  struct Staged {
    std::filesystem::path temporary;
    std::filesystem::path target;
  };
  std::unordered_map<std::string, Staged> staged_;
};

}  // namespace zol::storage
