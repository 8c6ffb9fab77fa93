/*
 * Keeps an append-only log on disk and tracks its good length in size_. append opens the file on
 * first use, writes the record, flushes it and then advances size_, so a failure on the way leaves
 * size_ at the end of the last whole record. tornTail_ marks bytes past that point that could not
 * be cut yet, and the next append cuts them before it writes. recover closes the file, parses what
 * is on disk and sets both fields for the appends that follow.
 */
#include "storage/batch_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/file_system.h"

namespace zol::storage {
namespace {

Unexpected<Error> failure(int code, const std::filesystem::path& path) {
  return unexpected(Error::posix(code, path.string()));
}

}  // namespace

BatchJournal::BatchJournal(std::filesystem::path directory)
    : directory_(std::move(directory)), path_(directory_ / kJournalFileName) {}

// A journal is created read-only and made writable once its directory entry is on
// disk: a writable journal found later needs no flush of the directory, whichever
// process made it, and one left read-only by a process that died in between gets it.
Expected<void> BatchJournal::open() {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
  // O_EXCL tells a fresh file from an existing one. Mode 0400 does not stop this descriptor from
  // writing, since permissions are checked at later opens.
  file_ = fs::FileDescriptor(::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0400));
  const bool created = file_.get() >= 0;
  if (!created) {
    if (errno != EEXIST) return failure(errno, path_);
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) != 0) return failure(errno, path_);
    // A missing owner-write bit means the creator stopped before finishing, so the directory is
    // flushed here before chmod; the other order could leave a writable journal whose entry is not
    // on disk.
    if ((existing.st_mode & S_IWUSR) == 0) {
      if (auto flushed = flushDirectory(); !flushed) return flushed;
      if (::chmod(path_.c_str(), 0600) != 0) return failure(errno, path_);
    }
    file_ = fs::FileDescriptor(::open(path_.c_str(), kFlags));
    if (file_.get() < 0) return failure(errno, path_);
  }
  struct stat status {};
  Expected<void> ready;
  if (::fstat(file_.get(), &status) != 0) {
    ready = failure(errno, path_);
  } else if (created) {
    ready = flushDirectory();
    if (ready && ::fchmod(file_.get(), 0600) != 0) ready = failure(errno, path_);
  }
  if (!ready) {
    // Without a descriptor the next append runs open again, so a directory flush that failed is
    // retried.
    file_ = fs::FileDescriptor(-1);
    return ready;
  }
  // After a recovery that could not cut a torn tail, size_ already says where it starts.
  if (!tornTail_) size_ = static_cast<std::size_t>(status.st_size);
  return {};
}

Expected<void> BatchJournal::flushDirectory() const {
  fs::FileDescriptor directory(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0 || ::fsync(directory.get()) != 0) return failure(errno, directory_);
  return {};
}

Expected<void> BatchJournal::append(std::string_view record) {
  if (file_.get() < 0) {
    if (auto opened = open(); !opened) return opened;
  }
  if (tornTail_) {
    if (::ftruncate(file_.get(), static_cast<off_t>(size_)) != 0) return failure(errno, path_);
    tornTail_ = false;
  }
  for (std::size_t written = 0; written < record.size();) {
    const ssize_t count = ::write(file_.get(), record.data() + written, record.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // Saved first because ftruncate may overwrite errno. With size_ at 100, a 50-byte record
      // that fails after 20 bytes leaves 120 on disk; cutting back to 100 restores the old state,
      // and if the cut fails too, tornTail_ stays set.
      const int code = errno;
      tornTail_ = written > 0 || code != EBADF;
      if (tornTail_ && ::ftruncate(file_.get(), static_cast<off_t>(size_)) == 0) tornTail_ = false;
      return failure(code, path_);
    }
    written += static_cast<std::size_t>(count);
  }
  if (::fdatasync(file_.get()) != 0) {
    // What reached the disk is unknown: the record must not count later.
    const int code = errno;
    tornTail_ = ::ftruncate(file_.get(), static_cast<off_t>(size_)) != 0;
    return failure(code, path_);
  }
  size_ += record.size();
  return {};
}

std::vector<JournalRecord> BatchJournal::recover() {
  close();
  auto bytes = fs::readFile(path_);
  if (!bytes) return {};
  std::size_t validBytes = 0;
  std::vector<JournalRecord> records = readJournalRecords(*bytes, validBytes);
  size_ = validBytes;
  if (validBytes != bytes->size()) {
    if (::truncate(path_.c_str(), static_cast<off_t>(validBytes)) != 0) tornTail_ = true;
  }
  return records;
}

// While the file is closed, size_ can be 0 although an earlier run left records, so the disk is
// asked. That size counts torn bytes as well, so true does not promise a whole record.
bool BatchJournal::pending() const {
  if (file_.get() >= 0) return size_ > 0;
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path_, error);
  return !error && bytes > 0;
}

Expected<void> BatchJournal::clear() {
  const int result = file_.get() >= 0 ? ::ftruncate(file_.get(), 0) : ::truncate(path_.c_str(), 0);
  // A journal that does not exist is already empty, so ENOENT from the path-based call counts as
  // success.
  if (result != 0 && !(file_.get() < 0 && errno == ENOENT)) return failure(errno, path_);
  size_ = 0;
  tornTail_ = false;
  return {};
}

Expected<void> BatchJournal::remove() {
  close();
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return failure(errno, path_);
  return {};
}

void BatchJournal::close() {
  file_ = fs::FileDescriptor(-1);
  size_ = 0;
  tornTail_ = false;
}

}  // namespace zol::storage
