// Drives the built zolhost binary as a user would: command line, exit statuses and
// the device-control conversation on standard input and output.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/zolhost/zolhost_process_fixture.h"

namespace zol {
namespace {

struct BadCommandLineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  const char* mentions;
};

// Needs no fixture directory, because every command line here must fail before an application
// runs.
class ZolhostBadCommandLineTest : public ::testing::TestWithParam<BadCommandLineCase> {};

TEST_P(ZolhostBadCommandLineTest, ChecksForOneClearErrorLineAndAFailureStatus) {
  std::vector<std::string> arguments{ZOLHOST_PATH};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  ChildResult result = runChild(arguments);
  EXPECT_NE(result.status, 0);
  // Exactly one newline means one error line, with no usage text or second message after it.
  EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1) << result.errorOutput;
  EXPECT_TRUE(result.errorOutput.starts_with("zolhost: ")) << result.errorOutput;
  EXPECT_NE(result.errorOutput.find(GetParam().mentions), std::string::npos) << result.errorOutput;
  EXPECT_EQ(result.output, "");
}

// These command lines do not pass through runArguments, so no safety timeout is added to them;
// MissingAppDirectory brings its own. ControlUnknownOption uses an option that run accepts, which
// shows that each command has its own set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZolhostBadCommandLineTest,
    ::testing::Values(
        BadCommandLineCase{"NoCommand", {}, "missing command"},
        BadCommandLineCase{"UnknownCommand", {"start", "/tmp"}, "unknown command \"start\""},
        BadCommandLineCase{"UnknownOption", {"run", "/tmp", "--verbose"}, "unknown option \"--verbose\""},
        BadCommandLineCase{"NoAppDirectory", {"run", "--control"}, "APP_DIR"},
        BadCommandLineCase{"MissingAppDirectory", {"run", "/nonexistent/zolhost/App.app", "--timeout", "5"},
                           "no application bundle at /nonexistent/zolhost/App.app"},
        BadCommandLineCase{"BadTimeout", {"run", "/tmp", "--timeout", "soon"}, "--timeout"},
        BadCommandLineCase{"ControlWithoutCommand", {"control", "--device-data", "/tmp"}, "control needs a command"},
        BadCommandLineCase{"ControlWithTwoCommands", {"control", "{}", "{}"}, "control takes one command"},
        BadCommandLineCase{"ControlAppWithoutValue", {"control", "-", "--app"}, "--app needs a value"},
        BadCommandLineCase{"ControlUnknownOption", {"control", "-", "--container", "/tmp"},
                           "unknown option \"--container\" for control"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZolhostProcessTest, ChecksThatABundleWithoutScriptIsReportedAndFails) {
  // Only the property list is written, so the bundle directory exists and has an identifier but
  // lacks its script.
  writeAppFile("Info.plist", kInfoPlist);
  ChildResult result = runChild(runArguments());
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.errorOutput.find("holds no main.jsbundle"), std::string::npos) << result.errorOutput;
}

TEST_F(ZolhostProcessTest, ChecksThatABadDeviceProfileNamesTheKey) {
  writeApp(kIdleApp);
  auto profile = directory_.path() / "profile.json";
  // Valid JSON with a wrong type: the width is a string. The error must name the whole path to the
  // key, screen.width, and not just its last part.
  std::ofstream(profile) << R"({"screen": {"width": "wide"}})";
  ChildResult result = runChild(runArguments({"--device", profile.string()}));
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(lineCount(result.errorOutput), 1u) << result.errorOutput;
  EXPECT_NE(result.errorOutput.find("\"screen.width\""), std::string::npos) << result.errorOutput;
}

TEST_F(ZolhostProcessTest, ChecksThatQuitEndsTheRunWithStatusZeroAfterAnswering) {
  writeApp(kIdleApp);
  ChildResult result = runChild(runArguments({"--control"}), "{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  auto answers = controlAnswers(result.output);
  ASSERT_EQ(answers.size(), 1u) << result.output;
  // Compares the whole object, so an extra field in the answer would fail the test too.
  EXPECT_EQ(answers[0], (Value{{"ok", true}}));
}

TEST_F(ZolhostProcessTest, ChecksThatBadControlLinesGetErrorAnswersAndTheHostGoesOn) {
  writeApp(kIdleApp);
  // Nine lines, eight answers. In order they are: no JSON, JSON that is not an object, an object
  // without cmd, a cmd that is not a string, an unknown command, an unknown state, bytes that
  // never occur in UTF-8, a blank line, and a valid quit that ends the run.
  std::string input =
      "this is not json\n"
      "[1,2]\n"
      "{\"command\":\"quit\"}\n"
      "{\"cmd\":42}\n"
      "{\"cmd\":\"teleport\"}\n"
      "{\"cmd\":\"appState\",\"state\":\"asleep\"}\n"
      "\xff\xfe{\n"
      "\n"
      "{\"cmd\":\"quit\",\"id\":7}\n";
  ChildResult result = runChild(runArguments({"--control"}), input);
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  auto answers = controlAnswers(result.output);
  ASSERT_EQ(answers.size(), 8u) << result.output;  // the blank line gets none
  // Stops before the last answer, which belongs to quit and is checked in full below.
  for (std::size_t index = 0; index + 1 < answers.size(); ++index) {
    EXPECT_EQ(answers[index]["ok"], false) << answers[index].dump();
    EXPECT_TRUE(answers[index]["error"].is_string()) << answers[index].dump();
  }
  // Index 4 is the fifth input line; the blank line comes later, so it does not shift this
  // position.
  EXPECT_NE(answers[4]["error"].get<std::string>().find("teleport"), std::string::npos);
  // An id sent with a command comes back in its answer, so a caller can match the two.
  EXPECT_EQ(answers[7], (Value{{"ok", true}, {"id", 7}}));
}

TEST_F(ZolhostProcessTest, ChecksTheShapeOfTheDescribeAnswer) {
  writeApp(kIdleApp);
  ChildResult result = runChild(runArguments({"--control"}), "{\"cmd\":\"describe\"}\n{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  auto answers = controlAnswers(result.output);
  ASSERT_EQ(answers.size(), 2u) << result.output;
  const Value& describe = answers[0];
  EXPECT_EQ(describe["ok"], true);
  const Value& window = describe["window"];
  ASSERT_TRUE(window.is_object()) << describe.dump();
  EXPECT_EQ(window["className"], "UIWindow");
  // No --device is passed, so this is the size of the default profile, in points.
  EXPECT_EQ(window["frame"], (Value{{"x", 0}, {"y", 0}, {"width", 393}, {"height", 852}}));
  EXPECT_TRUE(window["hidden"].is_boolean());
  EXPECT_TRUE(window["tag"].is_number());
  EXPECT_TRUE(window["subviews"].is_array());
  EXPECT_TRUE(describe.contains("viewControllers"));
}

TEST_F(ZolhostProcessTest, ChecksThatAppStateMovesTheApplicationAndAnswersTheState) {
  writeApp(kIdleApp);
  // The second command names no state and must report the one set by the first, without changing
  // it. memoryWarning answers with ok alone, as it leaves the state as it is.
  ChildResult result = runChild(runArguments({"--control"}),
                                "{\"cmd\":\"appState\",\"state\":\"background\"}\n"
                                "{\"cmd\":\"appState\"}\n"
                                "{\"cmd\":\"memoryWarning\"}\n"
                                "{\"cmd\":\"appState\",\"state\":\"active\"}\n"
                                "{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  auto answers = controlAnswers(result.output);
  ASSERT_EQ(answers.size(), 5u) << result.output;
  EXPECT_EQ(answers[0], (Value{{"ok", true}, {"state", "background"}}));
  EXPECT_EQ(answers[1], (Value{{"ok", true}, {"state", "background"}}));
  EXPECT_EQ(answers[2], (Value{{"ok", true}}));
  EXPECT_EQ(answers[3], (Value{{"ok", true}, {"state", "active"}}));
}

TEST_F(ZolhostProcessTest, ChecksThatHelpListsTheBaseCommands) {
  writeApp(kIdleApp);
  ChildResult result = runChild(runArguments({"--control"}), "{\"cmd\":\"help\"}\n{\"cmd\":\"quit\"}\n");
  auto answers = controlAnswers(result.output);
  ASSERT_EQ(answers.size(), 2u) << result.output;
  std::vector<std::string> names;
  for (const auto& entry : answers[0]["commands"]) names.push_back(entry["cmd"].get<std::string>());
  // Checks that each of these names is present, not that the list is equal, so further commands
  // can be added without breaking the test.
  for (const char* name : {"quit", "describe", "appState", "memoryWarning", "help"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

TEST_F(ZolhostProcessTest, ChecksThatTheTimeoutEndsARunWhoseInputEndedWithStatus124) {
  writeApp(kIdleApp);
  // The empty input ends at once, but that does not end the host; only the timeout does. Since
  // --timeout is given here, runArgumentsFor does not add its 60 seconds. Status 124 is also what
  // the timeout utility uses.
  ChildResult result = runChild(runArguments({"--control", "--timeout", "0.2"}), "");
  EXPECT_EQ(result.status, 124) << result.errorOutput;
}

TEST_F(ZolhostProcessTest, ChecksThatTheTestBundleEndsTheRunWithItsExitStatus) {
  // The script picks its own status: 3 for the expected answer and 4 for any other. Neither is 0,
  // 1 or 124, so a run that ended for another reason cannot pass for success.
  writeApp(R"(
AppRegistry.registerComponent("ZOLMobile", (props) => {});
DeviceControl.send({cmd: "appState"}).then((answer) => {
  DeviceControl.exit(answer.ok && answer.state === "active" ? 3 : 4);
});
)");
  ChildResult result = runChild(runArguments({"--test"}));
  EXPECT_EQ(result.status, 3) << result.output << result.errorOutput;
}

TEST_F(ZolhostProcessTest, ChecksThatTheTestBundleSeesErrorAnswers) {
  // The promise has to resolve with the error answer. If it rejected, the then callback would not
  // run, exit would not be called and the status would not be 5.
  writeApp(R"(
AppRegistry.registerComponent("ZOLMobile", (props) => {});
DeviceControl.send({cmd: "noSuchCommand"}).then((answer) => {
  DeviceControl.exit(answer.ok === false && typeof answer.error === "string" ? 5 : 6);
});
)");
  ChildResult result = runChild(runArguments({"--test"}));
  EXPECT_EQ(result.status, 5) << result.output << result.errorOutput;
}

// The front end answers what needs no device by itself; a run needs the host program
// installed beside it and says so when it is missing.
TEST_F(ZolhostProcessTest, ChecksThatTheFrontEndAloneAnswersHelpAndNamesAMissingHostProgram) {
  // A copy in a directory of its own has no zolhost-run beside it, which stands for an incomplete
  // installation without touching the real one.
  auto alone = directory_.path() / "bin" / "zolhost";
  std::filesystem::create_directories(alone.parent_path());
  std::filesystem::copy_file(ZOLHOST_PATH, alone);
  writeApp(kIdleApp);

  ChildResult help = runChild({alone.string(), "help"});
  EXPECT_EQ(help.status, 0) << help.errorOutput;
  EXPECT_NE(help.output.find("zolhost run APP_DIR"), std::string::npos) << help.output;

  auto arguments = runArguments();
  // The first argument is the program, so the run stays the same except for which front end starts
  // it. The 127 expected below is the status shells use for a command that was not found.
  arguments[0] = alone.string();
  ChildResult run = runChild(arguments);
  EXPECT_EQ(run.status, 127);
  EXPECT_EQ(lineCount(run.errorOutput), 1u) << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("zolhost: cannot start the host program " + (alone.parent_path() / "zolhost-run").string()),
            std::string::npos)
      << run.errorOutput;
}

// Start-up is reported by the host program, counted from the front end's start.
TEST_F(ZolhostProcessTest, ChecksThatTheHostProgramReportsStartUpOnce) {
  // Exits from inside the component function, so status 0 also shows that the application really
  // was started.
  writeApp(R"(
AppRegistry.registerComponent("ZOLMobile", (props) => { DeviceControl.exit(0); });
)");
  ChildResult result = runChild(runArguments({"--test"}), {}, {"ZOLHOST_REPORT_STARTUP=1"});
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  constexpr std::string_view kLine = "zolhost: application factory called after ";
  auto at = result.errorOutput.find(kLine);
  ASSERT_NE(at, std::string::npos) << result.errorOutput;
  // Searching from one character past the first match finds a second report, if there is one.
  EXPECT_EQ(result.errorOutput.find(kLine, at + 1), std::string::npos) << result.errorOutput;
  // stod reads the leading number and ignores whatever follows it on the line.
  double milliseconds = std::stod(result.errorOutput.substr(at + kLine.size()));
  EXPECT_GT(milliseconds, 0);
  // The limit is the 60-second safety timeout in milliseconds. A time counted from the wrong
  // origin, such as the epoch, would be far above it.
  EXPECT_LT(milliseconds, 60'000);
}

TEST_F(ZolhostProcessTest, ChecksThatSigtermShutsTheHostDownCleanly) {
  writeApp(kIdleApp);
  ChildProcess child(runArguments({"--control"}));
  child.write("{\"cmd\":\"describe\"}\n");
  // The answer shows that the host is up and serving, so the signal does not hit it halfway
  // through its start.
  ASSERT_TRUE(child.readLineStartingWith("control: ")) << child.errorOutput();
  child.signal(SIGTERM);
  // SIGTERM is 15, so the expected status is 143, the value a shell reports for a process ended by
  // that signal.
  EXPECT_EQ(child.wait(), 128 + SIGTERM) << child.errorOutput();
}

}  // namespace
}  // namespace zol
