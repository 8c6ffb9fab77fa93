#pragma once
// Which local files a page may read: the file or directory its host granted, as a
// phone's web view grants read access with each file load. Pure rule, any thread.

#include <filesystem>
#include <optional>

namespace zol::web::extension {

class FileReadAccess {
 public:
  // Nothing may be read.
  FileReadAccess() = default;
  // `granted`: a file (only it may be read) or a directory (everything below it).
  // Grants nothing when it does not exist.
  static FileReadAccess granting(const std::filesystem::path& granted);

  // Symbolic links and ".." are resolved first, so neither leads outside; a file that
  // does not exist cannot be read.
  bool mayRead(const std::filesystem::path& file) const;

 private:
  std::optional<std::filesystem::path> root_;  // canonical
  bool rootIsDirectory_ = false;
};

}  // namespace zol::web::extension
