// zolhost-run: the host program behind `zolhost run`. It answers the other commands
// too, so that it can be run by hand.

#include <chrono>
#include <variant>

#include "zolhost/front_end.h"
#include "zolhost/host_program.h"
#include "zolhost/host_run.h"

int main(int argc, char** argv) {
  auto processStart = zol::handedOverProcessStart().value_or(std::chrono::steady_clock::now());
  auto answer = zol::answerFrontEndCommand(argc, argv);
  if (auto* status = std::get_if<int>(&answer)) return *status;
  return zol::runHost(std::get<zol::RunOptions>(answer), processStart);
}
