/*
 * Writes values to temporary files beside their targets, so that a rename within one directory
 * puts each in place whole. stage() records the temporary file in staged_ and commit() renames
 * what is recorded, while discard() and the destructor unlink it. replaceWithoutFlush() writes and
 * renames at once, without staged_. removeLeftovers() goes by the marker in the names alone, so it
 * must not run on a directory while files are staged there.
 */
#include "storage/staged_value_files.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Writes `bytes` to a new file beside `target`; empty on failure, with the error in `failure`.
std::filesystem::path writeBeside(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                                  Error& failure) {
  // mkostemp fills in the six X in place, so afterwards name holds the real path, such as
  // "a.staged-k3Vb9Q" for the target "a".
  std::string name = target.string() + std::string(kStagedMarker) + "XXXXXX";
  fs::FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (file.get() < 0) {
    failure = systemError(errno, target);
    return {};
  }
  if (mode != 0600) ::fchmod(file.get(), mode);
  // write() may take only part of the bytes, so the loop goes on from where it stopped: if 4 of 10
  // bytes were written, the next call gets the last 6.
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      failure = systemError(errno, target);
      removeQuietly(name);
      return {};
    }
    written += static_cast<std::size_t>(count);
  }
  if (file.release() != 0) {
    failure = systemError(errno, target);
    removeQuietly(name);
    return {};
  }
  return name;
}

Expected<void> StagedValueFiles::stage(const std::string& key, const std::filesystem::path& target,
                                       std::string_view bytes) {
  // mkostemp's owner-only permissions suit the application's private data.
  Error failure;
  std::filesystem::path temporary = writeBeside(target, bytes, 0600, failure);
  if (temporary.empty()) return unexpected(std::move(failure));
  // The earlier file goes only after the new one is complete, so a failed stage() keeps what was
  // staged for the key before.
  discard(key);
  staged_.emplace(key, Staged{std::move(temporary), target});
  return {};
}

Expected<void> StagedValueFiles::replaceWithoutFlush(const std::filesystem::path& target, std::string_view bytes) {
  // POSIX reads the umask only by setting it, hence the second call to put it back. With a mask of
  // 022 the file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  Error failure;
  const std::filesystem::path temporary = writeBeside(target, bytes, 0666 & ~mask, failure);
  if (temporary.empty()) return unexpected(std::move(failure));
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved first, since the unlink may overwrite errno.
    const int code = errno;
    removeQuietly(temporary);
    return unexpected(systemError(code, target));
  }
  return {};
}

void StagedValueFiles::discard(const std::string& key) {
  auto found = staged_.find(key);
  if (found == staged_.end()) return;
  removeQuietly(found->second.temporary);
  staged_.erase(found);
}

std::vector<std::pair<std::string, Error>> StagedValueFiles::commit() {
  std::vector<std::pair<std::string, Error>> failures;
  for (const auto& [key, staged] : staged_) {
    // A failure is recorded and the loop goes on, so the remaining files can still reach their
    // targets.
    if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
      failures.emplace_back(key, systemError(errno, staged.target));
      removeQuietly(staged.temporary);
    }
  }
  staged_.clear();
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
