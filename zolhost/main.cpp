// zolhost: runs a ZOLMobile application bundle inside a simulated device, and talks
// to one that runs. This front end answers what needs no device; a run continues in
// the host program (see host_program.h).

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <span>
#include <variant>

#include "zolhost/front_end.h"
#include "zolhost/host_program.h"

int main(int argc, char** argv) {
  auto processStart = std::chrono::steady_clock::now();
  auto answer = zol::answerFrontEndCommand(argc, argv);
  if (auto* status = std::get_if<int>(&answer)) return *status;
  auto failure = zol::execHostProgram(std::span<char* const>(argv, static_cast<std::size_t>(argc)), processStart);
  std::fprintf(stderr, "zolhost: %s\n", failure.message.c_str());
  // As a shell reports a program it cannot find or start.
  return failure.code == ENOENT ? 127 : 126;
}
