/*
 * Wraps file operations so that failures come back as values with an errno code and a path instead
 * of exceptions. Writes go through a temporary file and a rename, so readers see either the old or
 * the new content. Exclusion from backup is stored as an extended attribute, or as a marker file
 * next to the item where attributes are not possible. The functions that set, query and remove
 * items have to keep both forms in step.
 */
#include "platform/foundation/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/foundation/file_descriptor.h"

namespace zol::fs {
namespace {

constexpr const char* kBackupAttribute = "user.zol.exclude-from-backup";

Unexpected<Error> posixError(int code, const std::filesystem::path& path) { return unexpected(Error::posix(code, path.string())); }
Unexpected<Error> fromErrorCode(const std::error_code& code, const std::filesystem::path& path) {
  return posixError(code.value() != 0 ? code.value() : EIO, path);
}

// Appends to the name itself, so the marker for "a/b.txt" is its sibling
// "a/b.txt.zol-exclude-from-backup".
std::filesystem::path markerPath(const std::filesystem::path& path) {
  auto marker = path;
  marker += ".zol-exclude-from-backup";
  return marker;
}

// These codes mean that the attribute cannot be kept here, so the marker file is used instead.
// Linux also answers EPERM for user attributes on kinds of file that cannot hold them.
bool attributeUnsupported(int code) { return code == ENOTSUP || code == EOPNOTSUPP || code == EPERM; }

}  // namespace

// Replaces the file in one step: write a temporary file, flush it, then rename it over `path`. A
// failure before the rename leaves the old file as it was and removes the temporary one. With a
// umask of 022 the new file ends up with mode 0644. A symbolic link at `path` is itself replaced,
// not followed.
Expected<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary file sits beside the target because a rename cannot cross file systems.
  const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string pattern = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the chosen name into its argument, so it needs a mutable buffer that ends in a
  // null byte.
  std::vector<char> temporaryName(pattern.begin(), pattern.end());
  temporaryName.push_back('\0');
  FileDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
  if (file.get() < 0) return posixError(errno, path);
  const std::filesystem::path temporary(temporaryName.data());
  // The error code is passed by value, so it is captured before unlink can overwrite errno.
  auto discard = [&](int code) {
    ::unlink(temporary.c_str());
    return posixError(code, path);
  };
  // mkostemp creates 0600; give the file the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(file.get(), 0666 & ~mask);
  if (auto written = writeAll(file.get(), bytes, path); !written) {
    ::unlink(temporary.c_str());
    return written;
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name
  // pointing at an empty or partial file.
  if (::fsync(file.get()) != 0) return discard(errno);
  if (file.release() != 0) return discard(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return discard(errno);
  // The rename itself is only durable once the directory entry is on disk.
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is not reported, because the new content is already in place under its name.
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

// Reads until end of file without asking for the size first. A directory can be opened this way,
// but its first read fails with EISDIR.
Expected<std::string> readFile(const std::filesystem::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return posixError(errno, path);
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      return posixError(errno, path);
    }
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

Expected<void> createDirectories(const std::filesystem::path& path) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code) return fromErrorCode(code, path);
  // Success is reported only if the path really is a directory afterwards; one that already
  // existed counts too.
  if (!std::filesystem::is_directory(path, code)) return posixError(ENOTDIR, path);
  return {};
}

// Never merges or overwrites: the target must not exist yet, while its parent must. Symbolic links
// inside the tree are copied as links and not followed.
Expected<void> copyTree(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code code;
  if (!std::filesystem::exists(source, code)) return posixError(ENOENT, source);
  const auto parent = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(parent, code)) return posixError(ENOENT, target);
  if (std::filesystem::exists(target, code)) return posixError(EEXIST, target);
  std::filesystem::copy(source, target,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, code);
  if (code) return fromErrorCode(code, target);
  return {};
}

Expected<void> removeItem(const std::filesystem::path& path) {
  std::error_code code;
  // symlink_status looks at the link itself, so a link whose target is gone can still be removed.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, code))) return posixError(ENOENT, path);
  std::filesystem::remove_all(path, code);
  if (code) return fromErrorCode(code, path);
  // A marker left behind would exclude a later item of the same name from backup.
  std::filesystem::remove(markerPath(path), code);
  return {};
}

bool isDirectory(const std::filesystem::path& path) {
  std::error_code code;
  return std::filesystem::is_directory(path, code);
}

bool exists(const std::filesystem::path& path) {
  std::error_code code;
  return std::filesystem::exists(path, code);
}

std::optional<std::filesystem::file_time_type> modificationDate(const std::filesystem::path& path) {
  std::error_code code;
  const auto time = std::filesystem::last_write_time(path, code);
  if (code) return std::nullopt;
  return time;
}

Expected<void> setExcludedFromBackup(const std::filesystem::path& path, bool excluded) {
  if (!fs::exists(path)) return posixError(ENOENT, path);
  const int result = excluded ? ::setxattr(path.c_str(), kBackupAttribute, "1", 1, 0)
                              : ::removexattr(path.c_str(), kBackupAttribute);
  // When the exclusion is lifted the marker has to go as well, since isExcludedFromBackup falls
  // back to it once the attribute is missing.
  if (result == 0) {
    std::error_code ignored;
    if (!excluded) std::filesystem::remove(markerPath(path), ignored);
    return {};
  }
  // Saved at once, because the file system calls below may change errno.
  const int code = errno;
  // There was no attribute to remove, so the item is already in the wanted state apart from a
  // possible marker.
  if (!excluded && code == ENODATA) {
    std::error_code ignored;
    std::filesystem::remove(markerPath(path), ignored);
    return {};
  }
  if (!attributeUnsupported(code)) return posixError(code, path);
  if (excluded) return writeFileAtomically(markerPath(path), "1");
  std::error_code removal;
  // Removing a marker that does not exist is not an error, so lifting an exclusion twice succeeds.
  std::filesystem::remove(markerPath(path), removal);
  if (removal) return fromErrorCode(removal, path);
  return {};
}

// The presence of the attribute decides, not its content. The marker file is consulted when the
// attribute is absent or unsupported.
Expected<bool> isExcludedFromBackup(const std::filesystem::path& path) {
  if (!fs::exists(path)) return posixError(ENOENT, path);
  char value[8];
  const ssize_t got = ::getxattr(path.c_str(), kBackupAttribute, value, sizeof value);
  if (got >= 0) return true;
  const int code = errno;
  if (code != ENODATA && !attributeUnsupported(code)) return posixError(code, path);
  return fs::exists(markerPath(path));
}

}  // namespace zol::fs
