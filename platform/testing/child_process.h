#pragma once
// Runs a program with pipes on its standard input, output and error, for tests that
// drive zolhost as a user would. Reads block; every run should pass zolhost a
// --timeout so a hung child still ends.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zol {

class ChildProcess {
 public:
  // `environment` entries ("NAME=value") are added to the test's own environment.
  ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void write(const std::string& text);
  void closeInput();
  enum class Stream { Output, Error };
  // The next line of the stream starting with `prefix` (earlier lines are kept in
  // output() / errorOutput()), or none when the stream ended first.
  std::optional<std::string> readLineStartingWith(const std::string& prefix, Stream stream = Stream::Output);
  void signal(int number);
  pid_t pid() const { return pid_; }
  // Closes the input, reads both outputs to their end and returns the exit status
  // (128 + signal when killed by one).
  int wait();

  const std::string& output() const { return output_; }
  const std::string& errorOutput() const { return error_; }

 private:
  // Reads whatever is available from stdout and stderr; false when both ended.
  bool pump();

  pid_t pid_ = -1;
  int input_ = -1;
  int outputFd_ = -1;
  int errorFd_ = -1;
  std::string output_;
  std::string error_;
  std::size_t scannedOutput_ = 0;
  std::size_t scannedError_ = 0;
  std::optional<int> status_;
};

// Runs to the end with `input` on standard input.
struct ChildResult {
  int status;
  std::string output;
  std::string errorOutput;
};
ChildResult runChild(const std::vector<std::string>& arguments, const std::string& input = {},
                     const std::vector<std::string>& environment = {});

}  // namespace zol
