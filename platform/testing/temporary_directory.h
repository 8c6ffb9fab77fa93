#pragma once
// A fresh directory under the system temporary directory, removed with everything in
// it on destruction. Creation failure throws std::runtime_error (tests only).

#include <filesystem>

namespace zol {

class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zol
