/*
 * Writes a minimal application bundle to disk, composes the zolhost command line for it, and runs
 * such a command as a child process. The script reports back over standard text output: the first
 * line found with the result prefix is parsed as JSON, and the exit status and both outputs are
 * kept beside it.
 */
#include "platform/testing/zolhost_test_app.h"

#include <fstream>

#include "platform/testing/child_process.h"

namespace zol::testing {
namespace {

constexpr std::string_view kResultPrefix = "RESULT ";

// Both arguments are pasted into the XML as they are, so they must already be escaped, and
// moreInfo must consist of whole key and value elements.
std::string infoPlist(const std::string& bundleIdentifier, const std::string& moreInfo) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>)" +
         bundleIdentifier + "</string>\n" + moreInfo + R"(
</dict></plist>
)";
}

}  // namespace

ZolhostTestApp::ZolhostTestApp(const std::string& bundleIdentifier, const std::string& script,
                               const std::string& moreInfo) {
  std::filesystem::create_directories(appDirectory());
  // Each temporary stream closes at the end of its statement, so both files are complete before a
  // run starts.
  std::ofstream(appDirectory() / "Info.plist") << infoPlist(bundleIdentifier, moreInfo);
  std::ofstream(appDirectory() / "main.jsbundle") << script;
}

std::vector<std::string> ZolhostTestApp::runArguments(const std::string& zolhost,
                                                      const std::vector<std::string>& extra) const {
  std::vector<std::string> arguments{zolhost,         "run",        appDirectory().string(), "--container",
                                     container().string(), "--device-data", deviceData().string(), "--test",
                                     "--timeout",     kSafetyTimeout};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

ZolhostRun runUntilResult(const std::vector<std::string>& arguments) {
  ChildProcess child(arguments);
  auto line = child.readLineStartingWith(std::string(kResultPrefix));
  ZolhostRun run;
  run.status = child.wait();
  // For example, RESULT {"ok":true} is parsed from the brace onwards. Without a matching line,
  // result stays empty while status and the outputs are still filled in.
  if (line) run.result = Value::parse(line->substr(kResultPrefix.size()));
  run.output = child.output();
  run.errorOutput = child.errorOutput();
  return run;
}

std::string withBundleHelpers(std::string_view script) {
  constexpr std::string_view kHelpers = R"JS(
const send = command => DeviceControl.send(command);
const wait = ms => new Promise(resolve => setTimeout(resolve, ms));
async function until(predicate, what) {
  for (let i = 0; i < 1000; i++) {
    if (await predicate()) return;
    await wait(20);
  }
  throw new Error('never happened: ' + what);
}
)JS";
  // Helpers and script share one top-level scope, so the script must not declare its own send or
  // wait: a const cannot be declared twice.
  std::string bundle(kHelpers);
  bundle += script;
  return bundle;
}

}  // namespace zol::testing
