/*
 * Replaces four C library removal functions and lets each call either fail with a chosen errno or
 * go on to the real function. Constructing a FailingRemoval publishes it through one process-wide
 * pointer, and destroying it clears that pointer. Every replacement first asks refuse, which
 * compares the normalized path with the armed one. A path relative to a directory descriptor is
 * first turned into a full path.
 */
#include "tests/storage/failing_removal.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace zol::storage::testing {
namespace {

std::atomic<FailingRemoval*> active{nullptr};

// RTLD_NEXT skips this binary's own definition. A lookup that found the replacement again would
// make it call itself without end.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

FailingRemoval::FailingRemoval(const std::filesystem::path& path, int error)
    : path_(path.lexically_normal()), error_(error) {
  std::error_code ignored;
  // Resolves symbolic links in the part of the path that exists, so the target itself may be
  // missing.
  canonicalPath_ = std::filesystem::weakly_canonical(path, ignored);
  active.store(this);
}

FailingRemoval::~FailingRemoval() { active.store(nullptr); }

bool FailingRemoval::refuse(const char* path) {
  FailingRemoval* armed = active.load();
  if (!armed || !path) return false;
  const std::filesystem::path given = std::filesystem::path(path).lexically_normal();
  if (given != armed->path_ && given != armed->canonicalPath_) return false;
  ++armed->refusals_;
  // Set after the path work, which could itself change errno.
  errno = armed->error_;
  return true;
}

bool FailingRemoval::refuse(int directory, const char* path) {
  if (!active.load() || !path) return false;
  // For an absolute path the descriptor has no meaning, and AT_FDCWD means the working directory,
  // so the path can be compared as given.
  if (directory == AT_FDCWD || path[0] == '/') return refuse(path);
  std::error_code ignored;
  // The link under /proc names the directory with its symbolic links resolved, which is why the
  // canonical path is compared too.
  const auto base = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(directory), ignored);
  return !ignored && refuse((base / path).c_str());
}

}  // namespace zol::storage::testing

using zol::storage::testing::FailingRemoval;

// These replace the C library's for this process, libstdc++'s calls included.
extern "C" int remove(const char* path) noexcept {
  if (FailingRemoval::refuse(path)) return -1;
  static auto real = zol::storage::testing::next<int (*)(const char*)>("remove");
  return real(path);
}
extern "C" int unlink(const char* path) noexcept {
  if (FailingRemoval::refuse(path)) return -1;
  static auto real = zol::storage::testing::next<int (*)(const char*)>("unlink");
  return real(path);
}
extern "C" int rmdir(const char* path) noexcept {
  if (FailingRemoval::refuse(path)) return -1;
  static auto real = zol::storage::testing::next<int (*)(const char*)>("rmdir");
  return real(path);
}
extern "C" int unlinkat(int directory, const char* path, int flags) noexcept {
  if (FailingRemoval::refuse(directory, path)) return -1;
  static auto real = zol::storage::testing::next<int (*)(int, const char*, int)>("unlinkat");
  return real(directory, path, flags);
}
