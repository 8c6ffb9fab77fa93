// Helper for the crash-safety test: writes batches into a data directory and kills
// itself (SIGKILL) right before its Nth file-system step (write, flush, truncation,
// rename, unlink, remove, rmdir), so the test can stop it at every point of a batch,
// of a checkpoint and of a replay in turn. After each batch is answered it appends
// one byte to REPORT_FILE, so the test knows how many batches were acknowledged.
//   storage_crash_writer DATA_DIRECTORY FIRST_GENERATION KEYS KILL_BEFORE_STEP REPORT_FILE CHECKPOINT_BYTES

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/key_value_storage.h"
#include "storage/store_process_state.h"
#include "tests/storage/crash_values.h"

namespace {

long stepsLeft = -1;

void beforeCommitStep() {
  if (stepsLeft >= 0 && stepsLeft-- == 0) ::raise(SIGKILL);
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// These replace the C library's for this process (including calls from libstdc++).
extern "C" int rename(const char* from, const char* to) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}
extern "C" int unlink(const char* path) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(const char*)>("unlink");
  return next(path);
}
extern "C" int unlinkat(int directory, const char* path, int flags) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(int, const char*, int)>("unlinkat");
  return next(directory, path, flags);
}
extern "C" int remove(const char* path) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(const char*)>("remove");
  return next(path);
}
extern "C" int rmdir(const char* path) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(const char*)>("rmdir");
  return next(path);
}
extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  beforeCommitStep();
  return ::syscall(SYS_write, fd, bytes, count);
}
extern "C" int fdatasync(int fd) {
  beforeCommitStep();
  static auto next = real<int (*)(int)>("fdatasync");
  return next(fd);
}
extern "C" int fsync(int fd) {
  beforeCommitStep();
  static auto next = real<int (*)(int)>("fsync");
  return next(fd);
}
extern "C" int syncfs(int fd) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(int)>("syncfs");
  return next(fd);
}
extern "C" int ftruncate(int fd, off_t length) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(int, off_t)>("ftruncate");
  return next(fd, length);
}
extern "C" int truncate(const char* path, off_t length) noexcept {
  beforeCommitStep();
  static auto next = real<int (*)(const char*, off_t)>("truncate");
  return next(path, length);
}

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s DATA_DIRECTORY FIRST_GENERATION KEYS KILL_BEFORE_STEP REPORT_FILE CHECKPOINT_BYTES\n",
                 argv[0]);
    return 2;
  }
  using namespace zol::storage;
  const int report = ::open(argv[5], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (report < 0) return 5;
  // Past the counted steps: the report is the test's, not the store's.
  auto acknowledge = [report] { return ::syscall(SYS_write, report, "+", 1) == 1; };
  KeyValueStorage storage(argv[1], true, StoreProcessState::shared(), std::strtoul(argv[6], nullptr, 10));
  const int keys = std::atoi(argv[3]);
  stepsLeft = std::atol(argv[4]);
  for (long generation = std::atol(argv[2]);; ++generation) {
    zol::Value writes = zol::Value::array();
    zol::Value removals = zol::Value::array();
    for (int index = 0; index < keys; ++index) {
      const std::string key = testing::crashKey(index);
      const std::size_t length = testing::crashValueLength(index, generation);
      if (length == 0) {
        removals.push_back(key);
      } else {
        writes.push_back(zol::Value::array({key, testing::crashValue(key, generation, length)}));
      }
    }
    if (!storage.writeEntries(writes).at(0).is_null() || !acknowledge()) return 3;
    if (!storage.removeEntries(removals).at(0).is_null() || !acknowledge()) return 4;
  }
}
