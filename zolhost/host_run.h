#pragma once
// `zolhost run`: opens the application bundle, sets up the simulated device and runs
// the application until quit, DeviceControl.exit, --timeout or SIGINT/SIGTERM.
// Main thread; once per process. Returns the process's exit status; start-up
// failures print one line on standard error.

#include <chrono>

#include "zolhost/command_line.h"

namespace zol {

inline constexpr int kTimeoutStatus = 124;
inline constexpr int kStartupFailureStatus = 1;
inline constexpr int kUsageStatus = 2;

int runHost(const RunOptions& options, std::chrono::steady_clock::time_point processStart);

}  // namespace zol
