/*
 * Starts a program with its three standard streams connected to pipes and collects what it prints.
 * Output is gathered by pump, which appends whatever has arrived to one buffer per stream;
 * readLineStartingWith and wait both call it until they have what they need. A descriptor of -1
 * marks a closed stream, and status_ stays empty until the child has been reaped.
 */
#include "platform/testing/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace zol {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  // A child that exits early must not take the test down when we write to it.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The actions run in the order added, so the originals are closed after being duplicated. Were
  // the child to keep in[1], its own standard input would never reach its end.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

  // envp points into these strings, so the list must be complete before the pointers are taken and
  // must outlive the posix_spawn call.
  std::vector<std::string> environmentStrings;
  for (char** entry = environ; *entry; ++entry) environmentStrings.emplace_back(*entry);
  environmentStrings.insert(environmentStrings.end(), environment.begin(), environment.end());
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environmentStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // posix_spawn does not search PATH, so arguments must hold at least one entry and the first must
  // be a path to the program.
  int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  // The parent then closes the child's pipe ends; while it held a write end, reading that pipe
  // would never report the end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  outputFd_ = out[0];
  errorFd_ = err[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
}

ChildProcess::~ChildProcess() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  for (int fd : {input_, outputFd_, errorFd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChildProcess::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A pipe may accept only part of the text, so the loop goes on from the first byte not yet
    // written.
    ssize_t count = ::write(input_, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // the child stopped reading
    done += static_cast<std::size_t>(count);
  }
}

void ChildProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool ChildProcess::pump() {
  std::vector<pollfd> fds;
  if (outputFd_ >= 0) fds.push_back({outputFd_, POLLIN, 0});
  if (errorFd_ >= 0) fds.push_back({errorFd_, POLLIN, 0});
  if (fds.empty()) return false;
  if (::poll(fds.data(), fds.size(), -1) < 0) return errno == EINTR;
  for (const auto& entry : fds) {
    // Reading a descriptor that poll did not report could block while the other stream has data.
    if (entry.revents == 0) continue;
    char buffer[4096];
    ssize_t count = ::read(entry.fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    bool isOutput = entry.fd == outputFd_;
    if (count <= 0) {
      ::close(entry.fd);
      (isOutput ? outputFd_ : errorFd_) = -1;
      continue;
    }
    (isOutput ? output_ : error_).append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

std::optional<std::string> ChildProcess::readLineStartingWith(const std::string& prefix, Stream stream) {
  const std::string& text = stream == Stream::Output ? output_ : error_;
  std::size_t& scanned = stream == Stream::Output ? scannedOutput_ : scannedError_;
  // A reference, because pump sets the descriptor to -1 when the stream ends and the loop below
  // has to notice.
  const int& fd = stream == Stream::Output ? outputFd_ : errorFd_;
  for (;;) {
    std::size_t end;
    while ((end = text.find('\n', scanned)) != std::string::npos) {
      std::string line = text.substr(scanned, end - scanned);
      // Lines that do not match are passed for good, and later calls start after them. With
      // "a\nready 80\n" and prefix "ready", scanned goes from 0 to 2 to 11 and "ready 80" is
      // returned.
      scanned = end + 1;
      if (line.starts_with(prefix)) return line;
    }
    if (fd < 0 || !pump()) return std::nullopt;
  }
}

void ChildProcess::signal(int number) { ::kill(pid_, number); }

int ChildProcess::wait() {
  if (status_) return *status_;
  closeInput();
  // Both outputs are drained before waitpid, since a child blocked on a full pipe would never
  // exit.
  while (pump()) {
  }
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return *status_;
}

ChildResult runChild(const std::vector<std::string>& arguments, const std::string& input,
                     const std::vector<std::string>& environment) {
  ChildProcess child(arguments, environment);
  child.write(input);
  int status = child.wait();
  return {status, child.output(), child.errorOutput()};
}

}  // namespace zol
