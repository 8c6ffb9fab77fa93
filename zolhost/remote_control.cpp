/*
 * Connects to a running host and sends either the one command from the arguments or each non-blank
 * line of the input, waiting for an answer before the next. Answers go to standard output as they
 * come, and the exit status sums them up.
 */
#include "zolhost/remote_control.h"

#include <string>

#include "platform/value.h"
#include "zolhost/control_client.h"
#include "zolhost/host_paths.h"

namespace zol {
namespace {

constexpr int kNotOk = 1;
constexpr int kNoHost = 2;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "zolhost: %s\n", message.c_str());
  return status;
}

// A command given as an argument may be spread over lines; JSON goes compact on one.
// Anything else goes as it stands, for the host to answer with its own error.
std::string commandLineFor(const std::string& text) {
  Value parsed = Value::parse(text, nullptr, /*allow_exceptions=*/false);
  // Compact output escapes line breaks inside strings, so the result is one line however the
  // argument was laid out. Invalid UTF-8 is replaced, because dump would otherwise throw.
  return parsed.is_discarded() ? text : parsed.dump(-1, ' ', false, Value::error_handler_t::replace);
}

bool answeredOk(const std::string& answerLine) {
  Value answer = Value::parse(answerLine, nullptr, /*allow_exceptions=*/false);
  // An answer that is not a JSON object, or has no "ok", counts as a failure.
  return answer.is_object() && answer.value("ok", false) == true;
}

bool readLine(std::FILE* input, std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(input)) != EOF;) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  // True for a last line without a line end, false once nothing is left. An empty line in the
  // middle returns true above.
  return !line.empty();
}

}  // namespace

int runControl(const ControlOptions& options, std::FILE* input) {
  std::filesystem::path deviceData;
  if (options.deviceData) {
    deviceData = std::filesystem::absolute(*options.deviceData);
  } else {
    auto directory = defaultDeviceDataDirectory(processEnvironment());
    if (!directory) return fail(kNoHost, directory.error().message);
    deviceData = *directory;
  }
  auto client = ControlClient::connect(deviceData, options.app);
  if (!client) return fail(client.error().code == kNoHostThere ? kNoHost : kNotOk, client.error().message);

  auto send = [&client](const std::string& line) -> bool {
    auto answer = client->exchange(line);
    if (!answer) {
      fail(kNotOk, answer.error().message);
      return false;
    }
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return answeredOk(*answer);
  };
  if (!options.readStandardInput) return send(commandLineFor(options.command)) ? 0 : kNotOk;

  bool allOk = true;
  for (std::string line; readLine(input, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // send stands first so that it runs even after a failure; the other way round, one bad answer
    // would skip the remaining lines.
    allOk = send(line) && allOk;
  }
  return allOk ? 0 : kNotOk;
}

}  // namespace zol
