/*
 * Claims an application's control socket for one host process and gives it up again. open() works
 * in a fixed order: make the directory private, take the lock, clear a dead host's socket file,
 * then bind and record the new socket's inode. The steps after the first work through the open
 * directory descriptor. The lock keeps two hosts from removing and binding the same name at once,
 * so the listener holds it until it is destroyed.
 */
#include "zolhost/control_socket_listener.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "zolhost/unix_socket.h"

namespace zol {
namespace {

Unexpected<Error> listenerError(long code, std::string message) {
  return unexpected(Error::make("zolhost", code, std::move(message)));
}

Unexpected<Error> alreadyRunning(const ControlSocketLocation& location, const std::string& pid) {
  // Undoes controlDirectory(): "/d/control" gives "/d", the value the suggested command needs for
  // --device-data.
  auto deviceData = location.directory.parent_path().string();
  return listenerError(kAlreadyRunning, location.bundleIdentifier + " is already running on the device at " +
                                            deviceData + " (process " + pid + "); quit it first (zolhost control " +
                                            "--device-data " + deviceData + " --app " + location.bundleIdentifier +
                                            " '{\"cmd\":\"quit\"}') or give another --device-data");
}

Expected<fs::FileDescriptor> openPrivateDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory.parent_path(), error);
  // EEXIST is accepted because the checks below judge an existing directory. If the parents could
  // not be created, mkdir fails here and reports it.
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    return unexpected(Error::posix(errno, "cannot create " + directory.string()));
  }
  auto opened = openDirectory(directory);
  ZOL_TRY(opened);
  struct stat status {};
  if (::fstat(opened->get(), &status) != 0) return unexpected(Error::posix(errno, "cannot inspect " + directory.string()));
  if (status.st_uid != ::getuid()) return listenerError(1, directory.string() + " belongs to another user");
  // Mode 0755 & 077 is 055, so it is cut to 0700; a directory already at 0700 is left alone.
  if ((status.st_mode & 077) != 0 && ::fchmod(opened->get(), 0700) != 0) {
    return unexpected(Error::posix(errno, "cannot make " + directory.string() + " private"));
  }
  return opened;
}

// Reads "4321\n" as "4321". The file can be empty while its holder is between locking and writing,
// or is on its way out, hence "unknown".
std::string pidIn(int lockFd) {
  char buffer[32] = {};
  ssize_t count = ::pread(lockFd, buffer, sizeof buffer - 1, 0);
  std::string pid = count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.empty() ? "unknown" : pid;
}

// The lock file is never removed, only emptied: removing it would let a host that
// opened it just before lock an orphan while a third one locks a new file.
Expected<fs::FileDescriptor> takeLock(int directoryFd, const ControlSocketLocation& location) {
  // No O_TRUNC: the file is opened before the lock is won, and truncating would wipe a running
  // host's process id. O_NOFOLLOW makes a symbolic link at this name an error.
  fs::FileDescriptor lock(
      ::openat(directoryFd, location.lockFileName().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.get() < 0) return unexpected(Error::posix(errno, "cannot open " + location.lockFile().string()));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return alreadyRunning(location, pidIn(lock.get()));
    return unexpected(Error::posix(errno, "cannot lock " + location.lockFile().string()));
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first because a shorter id would leave old digits behind: "99\n" written over
  // "12345\n" gives "99\n45\n".
  if (::ftruncate(lock.get(), 0) != 0 ||
      ::pwrite(lock.get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    return unexpected(Error::posix(errno, "cannot write " + location.lockFile().string()));
  }
  return lock;
}

// With the lock held, a socket file is a killed host's unless something answers on it.
Expected<void> replaceStaleSocket(int directoryFd, const ControlSocketLocation& location) {
  struct stat existing {};
  if (::fstatat(directoryFd, location.socketFileName().c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return unexpected(Error::posix(errno, "cannot inspect " + location.socket().string()));
  }
  // The lookup does not follow links, so a symbolic link is refused here too, even one to a
  // socket.
  if (!S_ISSOCK(existing.st_mode)) {
    return listenerError(1, "will not replace " + location.socket().string() + ": it is not a socket");
  }
  if (auto live = connectToUnixSocket(directoryFd, location.directory, location.socketFileName())) {
    auto peer = peerCredentials(live->get());
    return alreadyRunning(location, peer ? std::to_string(peer->pid) : "unknown");
  }
  if (::unlinkat(directoryFd, location.socketFileName().c_str(), 0) != 0 && errno != ENOENT) {
    return unexpected(Error::posix(errno, "cannot remove the stale socket " + location.socket().string()));
  }
  return {};
}

}  // namespace

Expected<std::unique_ptr<ControlSocketListener>> ControlSocketListener::open(const ControlSocketLocation& location) {
  // Made first so that an early return destroys it; its destructor skips what is still -1 or 0.
  // When takeLock fails, lock_ stays -1 and the other host's process id is not emptied.
  std::unique_ptr<ControlSocketListener> listener(new ControlSocketListener(location));
  auto directory = openPrivateDirectory(location.directory);
  ZOL_TRY(directory);
  listener->directory_ = std::move(*directory);
  const int directoryFd = listener->directory_.get();

  auto lock = takeLock(directoryFd, location);
  ZOL_TRY(lock);
  listener->lock_ = std::move(*lock);
  ZOL_TRY(replaceStaleSocket(directoryFd, location));

  auto socket = listenOnUnixSocket(directoryFd, location.directory, location.socketFileName());
  ZOL_TRY(socket);
  listener->socket_ = std::move(*socket);
  // The directory already keeps others out; the socket's own mode says so too.
  struct stat bound {};
  if (::fchmodat(directoryFd, location.socketFileName().c_str(), 0600, 0) != 0 ||
      ::fstatat(directoryFd, location.socketFileName().c_str(), &bound, AT_SYMLINK_NOFOLLOW) != 0) {
    // Saved because unlinkat may change errno. The file is removed here since socketInode_ is
    // still 0 and the destructor would leave it.
    int failure = errno;
    ::unlinkat(directoryFd, location.socketFileName().c_str(), 0);
    return unexpected(Error::posix(failure, "cannot secure " + location.socket().string()));
  }
  listener->socketInode_ = bound.st_ino;
  return listener;
}

// The socket file goes while the lock is still held, as the descriptors are released only after
// this body. The inode check spares a different socket that has since been put at the same path.
ControlSocketListener::~ControlSocketListener() {
  const int directoryFd = directory_.get();
  if (socketInode_ != 0) {
    struct stat atPath {};
    if (::fstatat(directoryFd, location_.socketFileName().c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0 &&
        atPath.st_ino == socketInode_) {
      ::unlinkat(directoryFd, location_.socketFileName().c_str(), 0);
    }
  }
  if (lock_.get() >= 0) {
    [[maybe_unused]] int emptied = ::ftruncate(lock_.get(), 0);
  }
}

}  // namespace zol
