/*
 * Writes files through raw descriptors without calling fsync. replaceFileWithoutFlush stages the
 * bytes in a sibling file and renames it over the target, so a reader finds either the old or the
 * new contents; overwriteFile writes in place and can leave a mixture if it fails.
 * removeStagedLeftovers deletes files by the same marker that the staging puts in their names.
 */
#include "storage/unflushed_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/foundation/file_descriptor.h"

namespace zol::storage {
namespace {

constexpr std::string_view kStagedMarker = ".staged-";

Unexpected<Error> systemError(int code, const std::filesystem::path& path) {
  return unexpected(Error::posix(code, path.string()));
}

}  // namespace

Expected<void> replaceFileWithoutFlush(const std::filesystem::path& target, std::string_view bytes) {
  // mkostemp fills in the six X's in this buffer. The staged file sits beside the target because
  // rename cannot cross file systems.
  std::string name = target.string() + std::string(kStagedMarker) + "XXXXXX";
  fs::FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (file.get() < 0) return systemError(errno, target);
  // mkostemp creates 0600; give the file the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(file.get(), 0666 & ~mask);
  auto written = fs::writeAll(file.get(), bytes, target);
  // Checked before the rename, so that a failure here keeps the staged file from replacing the
  // target.
  if (written && file.release() != 0) written = systemError(errno, target);
  if (written && ::rename(name.c_str(), target.c_str()) != 0) written = systemError(errno, target);
  if (!written) ::unlink(name.c_str());
  return written;
}

Expected<void> overwriteFile(const std::filesystem::path& path, std::string_view bytes, bool& touched) {
  touched = false;
  // Owner-only, like the files the store always made for the application's private data.
  fs::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  if (file.get() < 0) return systemError(errno, path);
  // A failed open leaves the old contents whole; from here on a failure may not.
  touched = true;
  // Overwriting the blocks already there, then cutting what is left, spares the file
  // system freeing and allocating them again.
  auto written = fs::writeAll(file.get(), bytes, path);
  struct stat status {};
  if (written && ::fstat(file.get(), &status) != 0) written = systemError(errno, path);
  // With 10 bytes on disk and 4 new ones, the write covers the first 4 and ftruncate drops the
  // other 6.
  if (written && static_cast<std::size_t>(status.st_size) > bytes.size() &&
      ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) {
    written = systemError(errno, path);
  }
  if (written && file.release() != 0) written = systemError(errno, path);
  return written;
}

void removeStagedLeftovers(const std::filesystem::path& directory) {
  std::error_code error;
  // A missing or unreadable directory sets `error`, which ends the loop without a report.
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().find(kStagedMarker) != std::string::npos) ::unlink(entry->path().c_str());
  }
}

}  // namespace zol::storage
