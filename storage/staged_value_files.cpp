#include "storage/staged_value_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/foundation/file_descriptor.h"

namespace zol::storage {
namespace {

constexpr std::string_view kStagedMarker = ".staged-";

Error systemError(int code, const std::filesystem::path& path) { return Error::posix(code, path.string()); }

void removeQuietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace

StagedValueFiles::~StagedValueFiles() {
  for (const auto& [key, staged] : staged_) removeQuietly(staged.temporary);
}

Expected<void> StagedValueFiles::stage(const std::string& key, const std::filesystem::path& target,
                                       std::string_view bytes) {
  std::string name = target.string() + std::string(kStagedMarker) + "XXXXXX";
  fs::FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (file.get() < 0) return unexpected(systemError(errno, target));
  // mkostemp's owner-only permissions suit the application's private data.
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int code = errno;
      removeQuietly(name);
      return unexpected(systemError(code, target));
    }
    written += static_cast<std::size_t>(count);
  }
  discard(key);
  staged_.emplace(key, Staged{name, target});
  return {};
}

void StagedValueFiles::discard(const std::string& key) {
  auto found = staged_.find(key);
  if (found == staged_.end()) return;
  removeQuietly(found->second.temporary);
  staged_.erase(found);
}

const std::filesystem::path* StagedValueFiles::stagedFile(const std::string& key) const {
  auto found = staged_.find(key);
  return found == staged_.end() ? nullptr : &found->second.temporary;
}

std::vector<std::pair<std::string, Error>> StagedValueFiles::commit() {
  std::vector<std::pair<std::string, Error>> failures;
  if (staged_.empty()) return failures;
  const std::filesystem::path directory = staged_.begin()->second.target.parent_path();
  fs::FileDescriptor directoryFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  // One flush of the file system instead of one per file: the contents must be on
  // disk before any rename makes them reachable.
  if (directoryFd.get() < 0 || ::syncfs(directoryFd.get()) != 0) {
    for (const auto& [key, staged] : staged_) {
      fs::FileDescriptor file(::open(staged.temporary.c_str(), O_RDONLY | O_CLOEXEC));
      if (file.get() < 0 || ::fsync(file.get()) != 0) failures.emplace_back(key, systemError(errno, staged.target));
    }
  }
  for (const auto& [key, staged] : staged_) {
    bool failed = false;
    for (const auto& failure : failures) failed = failed || failure.first == key;
    if (failed) {
      removeQuietly(staged.temporary);
    } else if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
      failures.emplace_back(key, systemError(errno, staged.target));
      removeQuietly(staged.temporary);
    }
  }
  staged_.clear();
  if (directoryFd.get() >= 0) ::fsync(directoryFd.get());
  return failures;
}

void StagedValueFiles::removeLeftovers(const std::filesystem::path& directory) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().find(kStagedMarker) != std::string::npos) removeQuietly(entry->path());
  }
}

}  // namespace zol::storage
