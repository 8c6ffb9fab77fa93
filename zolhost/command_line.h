#pragma once
// The zolhost command line:
//   zolhost run APP_DIR [--container DIR] [--device PROFILE.json] [--device-data DIR]
//               [--control] [--test] [--timeout SECONDS] [--launch-notification FILE.json]
//   zolhost help
// Parsing only; no file is touched.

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

struct HelpRequest {};

using HostCommand = std::variant<RunOptions, HelpRequest>;

// `arguments` without the program name. The error message is one line for stderr.
Expected<HostCommand> parseCommandLine(std::span<const std::string_view> arguments);

// The usage text printed by `zolhost help`.
std::string usageText();

}  // namespace zol
