#pragma once
// Unix stream sockets named by a file in a directory the caller holds open. A path
// longer than sockaddr_un takes (107 bytes) is reached through the directory's
// descriptor (/proc/self/fd/N/<name>), so a socket in a deep directory still binds and
// connects where it belongs. Blocking calls; any thread. Errors are "posix" errors
// carrying errno (ECONNREFUSED: nothing listens; ENOENT: no socket file).

#include <sys/socket.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/expected.h"
#include "platform/foundation/file_descriptor.h"

namespace zol {

// Opens a directory for the *at() calls and socket addressing; refuses a symbolic link.
Expected<fs::FileDescriptor> openDirectory(const std::filesystem::path& directory);

// A non-blocking, close-on-exec socket bound to <directory>/<name> and listening.
Expected<fs::FileDescriptor> listenOnUnixSocket(int directoryFd, const std::filesystem::path& directory,
                                                std::string_view name);

// A blocking, close-on-exec socket connected to <directory>/<name>.
Expected<fs::FileDescriptor> connectToUnixSocket(int directoryFd, const std::filesystem::path& directory,
                                                 std::string_view name);

// The process at the other end of a connected socket.
std::optional<ucred> peerCredentials(int socketFd);

}  // namespace zol
