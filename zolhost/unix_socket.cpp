/*
 * Opens a directory and makes listening or connecting stream sockets named inside it. Both kinds
 * get their address from one shared helper, so a server and a client given the same directory and
 * name reach the same file, whichever form the path takes.
 */
#include "zolhost/unix_socket.h"

#include <fcntl.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zol {
namespace {

constexpr int kBacklog = 16;

Expected<sockaddr_un> addressOf(int directoryFd, const std::filesystem::path& directory, std::string_view name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (directory / std::string(name)).string();
  // The >= keeps a byte for the ending NUL: a 107-byte path is used as it is, a 108-byte one goes
  // through the descriptor. Name ctl under descriptor 7 then becomes /proc/self/fd/7/ctl, 19 bytes
  // however deep the directory.
  if (path.size() >= sizeof address.sun_path) {
    // The kernel resolves this path at bind or connect, so directoryFd must stay open until then.
    path = "/proc/self/fd/" + std::to_string(directoryFd) + "/" + std::string(name);
  }
  if (path.size() >= sizeof address.sun_path) {
    return unexpected(Error::posix(ENAMETOOLONG, "socket name " + std::string(name)));
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

Expected<fs::FileDescriptor> openDirectory(const std::filesystem::path& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return unexpected(Error::posix(errno, "cannot open " + directory.string()));
  return fs::FileDescriptor(fd);
}

Expected<fs::FileDescriptor> listenOnUnixSocket(int directoryFd, const std::filesystem::path& directory,
                                                std::string_view name) {
  auto address = addressOf(directoryFd, directory, name);
  ZOL_TRY(address);
  fs::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return unexpected(Error::posix(errno, "cannot create a socket"));
  auto path = (directory / std::string(name)).string();
  // Binding creates the socket file. One already there, even left by a dead server, gives
  // EADDRINUSE, as nothing here removes it.
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return unexpected(Error::posix(errno, "cannot bind " + path));
  }
  if (::listen(socket.get(), kBacklog) != 0) return unexpected(Error::posix(errno, "cannot listen on " + path));
  return socket;
}

Expected<fs::FileDescriptor> connectToUnixSocket(int directoryFd, const std::filesystem::path& directory,
                                                 std::string_view name) {
  auto address = addressOf(directoryFd, directory, name);
  ZOL_TRY(address);
  fs::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return unexpected(Error::posix(errno, "cannot create a socket"));
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return unexpected(Error::posix(errno, "cannot connect to " + (directory / std::string(name)).string()));
  }
  return socket;
}

std::optional<ucred> peerCredentials(int socketFd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The kernel recorded these when the connection was made; handing the descriptor to another
  // process later does not change them.
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return credentials;
}

}  // namespace zol
