#pragma once
// The application's sandbox: Documents, Library (Application Support, Caches,
// Preferences), tmp, plus Pictures and Movies for the user's media directories.
// Paths only; thread-safe.

#include <filesystem>

#include "platform/expected.h"

namespace zol {

enum class SearchPathDirectory {
  Documents,
  Library,
  ApplicationSupport,
  Caches,
  Preferences,
  Pictures,
  Movies,
};

class Container {
 public:
  explicit Container(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  // NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, YES).firstObject
  std::filesystem::path directory(SearchPathDirectory directory) const;
  // NSTemporaryDirectory()
  std::filesystem::path temporaryDirectory() const { return root_ / "tmp"; }

  // Creates the directories an installed application starts with.
  Expected<void> createLayout() const;

 private:
  std::filesystem::path root_;
};

}  // namespace zol
