#pragma once
// An application bundle in a temporary directory, run by the built zolhost as a user's
// test run does (`zolhost run APP --test`): its own container and device data, and a
// safety timeout after which a hung run ends by itself and fails the test.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/temporary_directory.h"
#include "platform/value.h"

namespace zol::testing {

class ZolhostTestApp {
 public:
  // Every run ends by itself at the latest after this many seconds.
  static constexpr const char* kSafetyTimeout = "90";

  // Writes Test.app with an Info.plist naming `bundleIdentifier` (followed by the
  // plist entries `moreInfo`) and `script` as its main.jsbundle.
  ZolhostTestApp(const std::string& bundleIdentifier, const std::string& script, const std::string& moreInfo = "");

  const std::filesystem::path& root() const { return directory_.path(); }
  std::filesystem::path appDirectory() const { return root() / "Test.app"; }
  std::filesystem::path container() const { return root() / "container"; }
  std::filesystem::path deviceData() const { return root() / "device"; }

  // `zolhost run` of this application with --test, the safety timeout and `extra`.
  std::vector<std::string> runArguments(const std::string& zolhost, const std::vector<std::string>& extra = {}) const;

 private:
  TemporaryDirectory directory_;
};

// What a run printed and how it ended. The bundle reports with one line
// "RESULT <json>"; `result` is that JSON, none when no such line came.
struct ZolhostRun {
  int status = -1;
  std::optional<Value> result;
  std::string output;
  std::string errorOutput;

  // Both outputs, for a failure message.
  std::string transcript() const { return output + errorOutput; }
};

ZolhostRun runUntilResult(const std::vector<std::string>& arguments);

// `script` after what test bundles share: send(command) is DeviceControl.send,
// wait(ms) a timer's promise, and until(predicate, what) polls the predicate (which
// may be async) every 20 ms, throwing "never happened: <what>" after 20 s.
std::string withBundleHelpers(std::string_view script);

}  // namespace zol::testing
