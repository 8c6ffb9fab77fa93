#pragma once
// `zolhost control`: sends device-control commands to a host that already runs, through
// its control socket, and prints each answer line on standard output. Returns the
// process's exit status: 0 when every answer is ok, 1 otherwise, 2 when no host runs
// there (or, without --app, several do); the reason is one line on standard error.

#include <cstdio>

#include "zolhost/command_line.h"

namespace zol {

int runControl(const ControlOptions& options, std::FILE* input = stdin);

}  // namespace zol
