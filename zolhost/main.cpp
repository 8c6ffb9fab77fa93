// zolhost: runs a ZOLMobile application bundle inside a simulated device, and talks
// to one that runs.

#include <chrono>
#include <cstdio>
#include <string_view>
#include <variant>
#include <vector>

#include "zolhost/command_line.h"
#include "zolhost/host_run.h"
#include "zolhost/remote_control.h"

int main(int argc, char** argv) {
  auto processStart = std::chrono::steady_clock::now();
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  auto command = zol::parseCommandLine(arguments);
  if (!command) {
    std::fprintf(stderr, "zolhost: %s\n", command.error().message.c_str());
    return zol::kUsageStatus;
  }
  if (std::holds_alternative<zol::HelpRequest>(*command)) {
    std::fputs(zol::usageText().c_str(), stdout);
    return 0;
  }
  if (auto* control = std::get_if<zol::ControlOptions>(&*command)) return zol::runControl(*control);
  return zol::runHost(std::get<zol::RunOptions>(*command), processStart);
}
