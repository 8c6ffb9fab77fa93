/*
 * Finds a running host's control socket and trades one command line for one answer line over it.
 * connect tries every candidate socket and succeeds only when exactly one host responds; the
 * client it returns can then be used for several exchanges. Answers carry no mark of their command
 * and are matched by order alone, so one exchange must end before the next begins. Bytes read
 * beyond an answer stay in received_ for the next call.
 */
#include "zolhost/control_client.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "zolhost/control_socket_location.h"
#include "zolhost/unix_socket.h"

namespace zol {
namespace {

Unexpected<Error> clientError(long code, std::string message) {
  return unexpected(Error::make("zolhost", code, std::move(message)));
}

std::string startHint(const std::filesystem::path& deviceData) {
  return " (start one with: zolhost run APP_DIR --device-data " + deviceData.string() + ")";
}

}  // namespace

Expected<ControlClient> ControlClient::connect(const std::filesystem::path& deviceData,
                                               const std::optional<std::string>& bundleIdentifier) {
  const std::string where = " on the device at " + deviceData.string();
  std::vector<ControlSocketLocation> candidates;
  if (bundleIdentifier) {
    auto location = controlSocketLocation(deviceData, *bundleIdentifier);
    ZOL_TRY(location);
    candidates.push_back(std::move(*location));
  } else {
    candidates = controlSocketsOn(deviceData);
  }
  // Shared by two cases that mean the same to the user: no control directory can be opened, or no
  // socket in it answers.
  auto noHost = [&] {
    return clientError(kNoHostThere, (bundleIdentifier ? "no host of " + *bundleIdentifier : std::string("no host")) +
                                         " is running" + where + startHint(deviceData));
  };
  auto directory = openDirectory(controlDirectory(deviceData));
  if (!directory) return noHost();

  std::vector<ControlClient> running;
  for (auto& candidate : candidates) {
    // A refused connection or a missing file just means that this host is not running. Other
    // failures are reported only for a named application; in a search they are passed over so that
    // one bad socket does not hide the rest.
    auto socket = connectToUnixSocket(directory->get(), candidate.directory, candidate.socketFileName());
    if (socket) {
      running.push_back(ControlClient(std::move(*socket), candidate.bundleIdentifier));
    } else if (bundleIdentifier && socket.error().code != ECONNREFUSED && socket.error().code != ENOENT) {
      return clientError(kNoHostThere, socket.error().message);
    }
  }
  if (running.size() == 1) return std::move(running.front());
  if (running.empty()) return noHost();
  std::string names;
  for (const auto& client : running) names += (names.empty() ? "" : ", ") + client.bundleIdentifier();
  return clientError(kNoHostThere, "several applications are running" + where + " (" + names + "); choose one with --app");
}

Expected<std::string> ControlClient::exchange(std::string_view command) {
  std::string line(command);
  // A newline ends a command on the wire, so one inside the text would split it in two. In JSON,
  // raw line breaks can stand only between tokens, where a space means the same.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  line += '\n';
  for (std::size_t sent = 0; sent < line.size();) {
    // send may take only part of the line: if 60 of 100 bytes go out, the next round sends the
    // remaining 40. MSG_NOSIGNAL turns a closed connection into an error instead of a signal that
    // ends the process.
    ssize_t count = ::send(socket_.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return unexpected(Error::posix(errno, "cannot send to the host of " + bundleIdentifier_));
    sent += static_cast<std::size_t>(count);
  }
  for (;;) {
    // The buffer is searched before reading, since an earlier read may already have brought a
    // whole answer; waiting for more could then block for good.
    if (auto end = received_.find('\n'); end != std::string::npos) {
      std::string answer = received_.substr(0, end);
      received_.erase(0, end + 1);
      return answer;
    }
    char buffer[64 * 1024];
    ssize_t count = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return unexpected(Error::posix(errno, "cannot read from the host of " + bundleIdentifier_));
    // A count of zero means the host closed the connection. Part of an answer without its newline
    // is not returned.
    if (count == 0) return clientError(1, "the host of " + bundleIdentifier_ + " closed the connection before answering");
    received_.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace zol
