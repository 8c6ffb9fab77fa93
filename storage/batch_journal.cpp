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

Expected<void> BatchJournal::open() {
  file_ = fs::FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (file_.get() < 0) return failure(errno, path_);
  struct stat status {};
  if (::fstat(file_.get(), &status) != 0) {
    const int code = errno;
    file_ = fs::FileDescriptor(-1);
    return failure(code, path_);
  }
  // After a recovery that could not cut a torn tail, size_ already says where it starts.
  if (!tornTail_) size_ = static_cast<std::size_t>(status.st_size);
  // The file's name must survive a power loss as much as the records in it.
  fs::FileDescriptor directory(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0 || ::fsync(directory.get()) != 0) {
    const int code = errno;
    file_ = fs::FileDescriptor(-1);
    return failure(code, path_);
  }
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
