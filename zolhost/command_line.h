#pragma once
// The zolhost command line:
//   zolhost run APP_DIR [--container DIR] [--device PROFILE.json] [--device-data DIR]
//               [--control] [--test] [--timeout SECONDS] [--launch-notification FILE.json]
//   zolhost control [--device-data DIR] [--app BUNDLE_ID] (COMMAND_JSON | -)
//   zolhost snapshot [--device-data DIR] [--app BUNDLE_ID] OUT.png
//   zolhost help
// Parsing only; no file is touched (snapshot's OUT.png is made absolute against the
// working directory and sent as the control command {"cmd":"snapshot","path":...}).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/expected.h"

namespace zol {

struct RunOptions {
  std::filesystem::path appDirectory;
  std::optional<std::filesystem::path> container;
  std::optional<std::filesystem::path> deviceProfile;
  std::optional<std::filesystem::path> deviceData;
  bool control = false;
  bool test = false;
  std::optional<double> timeoutSeconds;
  // A remote notification's payload (JSON): the run starts as a tap on it would.
  std::optional<std::filesystem::path> launchNotification;
};

// Talks to a host that already runs, through its control socket.
struct ControlOptions {
  std::optional<std::filesystem::path> deviceData;
  // The application's bundle identifier; may be left out when one runs there.
  std::optional<std::string> app;
  // One command; unused when the commands come from standard input ("-").
  std::string command;
  bool readStandardInput = false;
};

struct HelpRequest {};

using HostCommand = std::variant<RunOptions, HelpRequest, ControlOptions>;

// `arguments` without the program name. The error message is one line for stderr.
Expected<HostCommand> parseCommandLine(std::span<const std::string_view> arguments);

// The usage text printed by `zolhost help`.
std::string usageText();

}  // namespace zol
