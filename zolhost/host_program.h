#pragma once
// `zolhost run` is carried out by the host program, zolhost-run, installed beside
// zolhost. The command-line front end links none of the device's libraries, so
// `help`, `control` and `snapshot` start at once; a run replaces the front end's process
// with the host program (same process, same standard streams and exit status).

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/expected.h"

namespace zol {

inline constexpr const char* kHostProgramName = "zolhost-run";
// Set by the front end when start-up is reported, so that the host program counts
// from the front end's start: steady-clock nanoseconds.
inline constexpr const char* kProcessStartVariable = "ZOLHOST_PROCESS_START_NS";

// <directory of this executable>/zolhost-run.
Expected<std::filesystem::path> hostProgramPath();

// Replaces this process with the host program, given `arguments` (the front end's
// own, program name included). Returns only on failure.
Error execHostProgram(std::span<char* const> arguments, std::chrono::steady_clock::time_point processStart);

// The front end's start when it handed it over, else none.
std::optional<std::chrono::steady_clock::time_point> handedOverProcessStart();

}  // namespace zol
