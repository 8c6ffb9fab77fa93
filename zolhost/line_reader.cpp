/*
 * One thread waits on the input and on a private pipe at the same time, so that a blocked read
 * cannot hold up the destructor. The destructor writes a byte to the pipe, joins the thread and
 * then closes the pipe. A callback must not destroy the reader, since a thread cannot join itself.
 */
#include "zolhost/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace zol {
namespace {

// A line longer than this is passed on as it stands, so one runaway line cannot
// exhaust memory; it then fails to parse and gets an error answer.
constexpr std::size_t kMaximumLineLength = 4 * 1024 * 1024;

}  // namespace

LineReader::LineReader(int fd, std::function<void(std::string)> onLine, std::function<void()> onEnd)
    : fd_(fd), onLine_(std::move(onLine)), onEnd_(std::move(onEnd)) {
  int wake[2];
  if (::pipe(wake) != 0) throw std::runtime_error("cannot create the line reader's wake-up pipe");
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // Started last, because run() uses the pipe as soon as it begins.
  thread_ = std::thread([this] { run(); });
}

LineReader::~LineReader() {
  char stop = 0;
  while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void LineReader::run() {
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tested before the input, so waiting data and a partial line are dropped and onEnd_ is not
    // called.
    if (fds[1].revents != 0) return;  // stopping: no more callbacks
    if (fds[0].revents == 0) continue;
    ssize_t count = ::read(fd_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t start = 0;
    // For "a\r\nb\nc" this hands over "a" and "b", and "c" stays in pending for the next read.
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = pending.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      onLine_(std::move(line));
    }
    pending.erase(0, start);
    if (pending.size() > kMaximumLineLength) onLine_(std::exchange(pending, {}));
  }
  // Input may end without a line end; what is left still counts as a line.
  if (!pending.empty()) onLine_(std::move(pending));
  if (onEnd_) onEnd_();
}

}  // namespace zol
