#pragma once
// The listening end of a host's control socket, and the lock that makes the host the
// only one of its application on the device. open():
//   - creates <device data>/control owner-only (an existing one must be a directory
//     of this user; it loses any group or other access);
//   - locks <name>.pid and writes the process id in it; when another host holds the
//     lock, fails with kAlreadyRunning naming that host's process id;
//   - replaces a socket file nothing listens on (a killed host's); a live one also
//     fails with kAlreadyRunning;
//   - binds a fresh socket, readable and writable by the owner only.
// The destructor closes the socket, removes its file (only while it is still ours)
// and empties and releases the lock. Any thread; not copyable.

#include <sys/types.h>

#include <memory>

#include "platform/expected.h"
#include "platform/foundation/file_descriptor.h"
#include "zolhost/control_socket_location.h"

namespace zol {

// Error code (domain "zolhost") of open() when a host of the application already runs.
inline constexpr long kAlreadyRunning = 17;

class ControlSocketListener {
 public:
  static Expected<std::unique_ptr<ControlSocketListener>> open(const ControlSocketLocation& location);
  ~ControlSocketListener();
  ControlSocketListener(const ControlSocketListener&) = delete;
  ControlSocketListener& operator=(const ControlSocketListener&) = delete;

  // Non-blocking and close-on-exec; owned by the listener.
  int fd() const { return socket_.get(); }
  const ControlSocketLocation& location() const { return location_; }

 private:
  explicit ControlSocketListener(ControlSocketLocation location) : location_(std::move(location)) {}

  ControlSocketLocation location_;
  fs::FileDescriptor directory_{-1};
  fs::FileDescriptor lock_{-1};
  fs::FileDescriptor socket_{-1};
  ino_t socketInode_ = 0;
};

}  // namespace zol
