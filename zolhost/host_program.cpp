/*
 * Finds the host program beside the running executable and replaces the current process with it.
 * The start time crosses the exec in an environment variable, as a decimal count of nanoseconds
 * that the new program reads once and removes.
 */
#include "zolhost/host_program.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zol {

Expected<std::filesystem::path> hostProgramPath() {
  std::error_code error;
  // The link names the running binary, so neither argv[0] nor the working directory matters.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return unexpected(Error::make("zolhost", error.value(), "cannot find this program: " + error.message()));
  return executable.parent_path() / kHostProgramName;
}

Error execHostProgram(std::span<char* const> arguments, std::chrono::steady_clock::time_point processStart) {
  auto program = hostProgramPath();
  if (!program) return std::move(program).error();
  if (std::getenv("ZOLHOST_REPORT_STARTUP")) {
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(processStart.time_since_epoch()).count();
    ::setenv(kProcessStartVariable, std::to_string(nanoseconds).c_str(), 1);
  }
  std::vector<char*> argv(arguments.begin(), arguments.end());
  // execv finds the end of the arguments by a null pointer, which the span does not include.
  argv.push_back(nullptr);
  ::execv(program->c_str(), argv.data());
  // Saved first, since building the message may change errno.
  int reason = errno;
  return Error::posix(reason, "cannot start the host program " + program->string());
}

std::optional<std::chrono::steady_clock::time_point> handedOverProcessStart() {
  const char* text = std::getenv(kProcessStartVariable);
  if (!text) return std::nullopt;
  std::string_view value(text);
  long long nanoseconds = 0;
  auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), nanoseconds);
  // The number must fill the whole text: "12x" parses as 12 but stops before the end, so it is
  // refused.
  bool parsed = failure == std::errc{} && end == value.data() + value.size();
  // The host's own children (web processes) have no use for it.
  ::unsetenv(kProcessStartVariable);
  if (!parsed) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

}  // namespace zol
