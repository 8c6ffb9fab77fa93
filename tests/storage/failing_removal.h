#pragma once
// Makes this process's removals of one path fail, for tests of what a failed deletion
// leaves behind. As root no permission keeps a file from being deleted, so the test
// binary replaces the C library's remove, unlink, unlinkat and rmdir instead.
// Arm and disarm on the test thread, one at a time.

#include <filesystem>

namespace zol::storage::testing {

class FailingRemoval {
 public:
  // Until destruction, removing `path` fails with `error` (an errno value).
  FailingRemoval(const std::filesystem::path& path, int error);
  ~FailingRemoval();
  FailingRemoval(const FailingRemoval&) = delete;
  FailingRemoval& operator=(const FailingRemoval&) = delete;

  // How many removals were refused so far.
  int refusals() const { return refusals_; }

  // For the replaced functions: true (with errno set) when `path` is refused.
  static bool refuse(const char* path);
  static bool refuse(int directory, const char* path);

 private:
  std::filesystem::path path_;
  std::filesystem::path canonicalPath_;  // how a directory descriptor names it
  int error_;
  int refusals_ = 0;
};

}  // namespace zol::storage::testing
