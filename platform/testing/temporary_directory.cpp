/*
 * Makes a uniquely named directory with mkdtemp and deletes its tree on destruction, passing an
 * error code to the clean-up calls so that failures there are ignored, not thrown.
 */
#include "platform/testing/temporary_directory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace zol {

TemporaryDirectory::TemporaryDirectory() {
  const std::string pattern = (std::filesystem::temp_directory_path() / "zol-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("cannot create a temporary directory: " + pattern);
  path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // A test may have left parts read-only; removal must still get through.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Deleting an entry needs write access to its parent directory, so this runs before increment
    // descends.
    if (it->is_directory(ignored)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                                std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zol
