/*
 * Turns the command line into either run options for the caller or an exit status, after printing
 * the usage, the parse error or a control command's outcome.
 */
#include "zolhost/front_end.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "zolhost/host_run.h"
#include "zolhost/remote_control.h"

namespace zol {

std::variant<RunOptions, int> answerFrontEndCommand(int argc, char** argv) {
  // Leaves out the program name, so argc must be at least 1.
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  auto command = parseCommandLine(arguments);
  if (!command) {
    std::fprintf(stderr, "zolhost: %s\n", command.error().message.c_str());
    return kUsageStatus;
  }
  if (std::holds_alternative<HelpRequest>(*command)) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (auto* control = std::get_if<ControlOptions>(&*command)) return runControl(*control);
  return std::get<RunOptions>(std::move(*command));
}

}  // namespace zol
