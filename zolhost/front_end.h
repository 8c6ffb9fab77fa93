#pragma once
// What both zolhost programs do before a run: parse the command line, print the usage
// or errors, and carry out `control` and `snapshot` (they need no device).

#include <variant>

#include "zolhost/command_line.h"

namespace zol {

// The run to carry out, or the exit status of a command already answered.
std::variant<RunOptions, int> answerFrontEndCommand(int argc, char** argv);

}  // namespace zol
