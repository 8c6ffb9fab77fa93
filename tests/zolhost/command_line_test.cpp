/*
 * Checks how argument lists turn into a run, control or help command, and how bad ones turn into
 * an error. The accepted cases parse a list, pick the expected alternative out of the result and
 * compare its fields; the rejected ones run through a table that names a piece of the message each
 * must give. Snapshot has no alternative of its own: it yields the same options as control, with
 * the JSON command already filled in.
 */
#include "zolhost/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/value.h"

namespace zol {
namespace {

// Lets a test pass a braced list. The views point at string literals, so they stay valid after the
// vector is gone.
Expected<HostCommand> parse(std::vector<std::string_view> arguments) { return parseCommandLine(arguments); }

// Gives every run option at once, mixing flags without a value, such as --control, with options
// that consume the next argument. A flag that swallowed its neighbour would shift all that
// follows.
TEST(CommandLineTest, ChecksThatEveryOptionIsRead) {
  auto command = parse({"run", "App.app", "--container", "/c", "--device", "p.json", "--device-data", "/d", "--control",
                        "--test", "--timeout", "2.5", "--launch-notification", "tap.json"});
  ASSERT_TRUE(command) << command.error().message;
  const auto& options = std::get<RunOptions>(*command);
  EXPECT_EQ(options.appDirectory, "App.app");
  EXPECT_EQ(options.container, std::filesystem::path("/c"));
  EXPECT_EQ(options.deviceProfile, std::filesystem::path("p.json"));
  EXPECT_EQ(options.deviceData, std::filesystem::path("/d"));
  EXPECT_TRUE(options.control);
  EXPECT_TRUE(options.test);
  // An exact comparison works because 2.5 has an exact binary form.
  EXPECT_EQ(options.timeoutSeconds, 2.5);
  EXPECT_EQ(options.launchNotification, std::filesystem::path("tap.json"));
}

TEST(CommandLineTest, ChecksThatOptionsMayComeBeforeTheAppDirectoryAndDefaultToNone) {
  // Since --control takes no value, the argument after it must be read as the app directory.
  auto command = parse({"run", "--control", "App.app"});
  ASSERT_TRUE(command) << command.error().message;
  const auto& options = std::get<RunOptions>(*command);
  EXPECT_EQ(options.appDirectory, "App.app");
  EXPECT_TRUE(options.control);
  EXPECT_FALSE(options.test);
  // Options not given stay empty instead of holding a default value, so the caller can tell "not
  // given" from any given value.
  EXPECT_FALSE(options.container);
  EXPECT_FALSE(options.deviceProfile);
  EXPECT_FALSE(options.deviceData);
  EXPECT_FALSE(options.timeoutSeconds);
  EXPECT_FALSE(options.launchNotification);
}

TEST(CommandLineTest, ChecksThatHelpIsACommand) {
  for (std::string_view word : {"help", "--help", "-h"}) {
    auto command = parse({word});
    ASSERT_TRUE(command) << word;
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(*command)) << word;
  }
  EXPECT_NE(usageText().find("zolhost run APP_DIR"), std::string::npos);
}

// Options may stand on either side of the JSON command, which is passed on unchanged. A lone "-"
// in its place selects standard input, and the app and device data stay empty when not named.
TEST(CommandLineTest, ChecksThatControlTakesOneCommandOrStandardInput) {
  auto one = parse({"control", "--app", "com.zol.app", "{\"cmd\":\"describe\"}", "--device-data", "/d"});
  ASSERT_TRUE(one) << one.error().message;
  const auto& options = std::get<ControlOptions>(*one);
  EXPECT_EQ(options.app, "com.zol.app");
  EXPECT_EQ(options.deviceData, std::filesystem::path("/d"));
  EXPECT_EQ(options.command, "{\"cmd\":\"describe\"}");
  EXPECT_FALSE(options.readStandardInput);

  auto lines = parse({"control", "-"});
  ASSERT_TRUE(lines) << lines.error().message;
  EXPECT_TRUE(std::get<ControlOptions>(*lines).readStandardInput);
  EXPECT_FALSE(std::get<ControlOptions>(*lines).app);
  EXPECT_FALSE(std::get<ControlOptions>(*lines).deviceData);
}

// The path is made absolute on the sending side, from the current directory of the process that
// parses the arguments.
TEST(CommandLineTest, ChecksThatSnapshotSendsTheSnapshotCommandWithAnAbsolutePath) {
  auto relative = parse({"snapshot", "--device-data", "/d", "shots/../out.png", "--app", "com.zol.app"});
  ASSERT_TRUE(relative) << relative.error().message;
  const auto& options = std::get<ControlOptions>(*relative);
  EXPECT_EQ(options.app, "com.zol.app");
  EXPECT_EQ(options.deviceData, std::filesystem::path("/d"));
  EXPECT_FALSE(options.readStandardInput);
  // Parsed rather than compared as text, so the order of keys and the spacing do not matter.
  Value command = Value::parse(options.command);
  EXPECT_EQ(command["cmd"], "snapshot");
  // The ".." cancels "shots", so shots/../out.png becomes out.png directly under the current
  // directory.
  EXPECT_EQ(command["path"], (std::filesystem::current_path() / "out.png").string());

  // An absolute path is kept as it is. Its quotes and space check that the path is escaped when
  // put into the JSON: parsing the command must give back the same text.
  auto absolute = parse({"snapshot", "/tmp/a \"b\".png"});
  ASSERT_TRUE(absolute) << absolute.error().message;
  EXPECT_EQ(Value::parse(std::get<ControlOptions>(*absolute).command)["path"], "/tmp/a \"b\".png");
}

// The text in mentions need only occur somewhere in the error message, so the wording around it
// can change without breaking a case.
struct BadArgumentsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  const char* mentions;
};

class CommandLineRejectsTest : public ::testing::TestWithParam<BadArgumentsCase> {};

TEST_P(CommandLineRejectsTest, ChecksThatTheErrorExplainsTheProblem) {
  auto command = parse(GetParam().arguments);
  // Stops here on success, because there is no error to read from a command that parsed.
  ASSERT_FALSE(command);
  const std::string& message = command.error().message;
  EXPECT_NE(message.find(GetParam().mentions), std::string::npos) << message;
  // Each message must fit on one line, so the usage text cannot be appended to it.
  EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
}

// The names become part of the test names, so they must be unique and use letters and digits only.
// Several timeout cases guard the edges of number parsing: "5s" begins with a valid number but has
// text left over, "inf" can be read as a floating-point value but is not finite, and 0 is refused
// along with negatives. A "-" means standard input to control, yet snapshot treats it as an
// unknown option. A repeated option is an error even if its values differ, so the last one does
// not silently win.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRejectsTest,
    ::testing::Values(BadArgumentsCase{"Nothing", {}, "missing command"},
                      BadArgumentsCase{"UnknownCommand", {"start"}, "unknown command \"start\""},
                      BadArgumentsCase{"UnknownOption", {"run", "A", "--fast"}, "unknown option \"--fast\""},
                      BadArgumentsCase{"NoAppDirectory", {"run"}, "APP_DIR"},
                      BadArgumentsCase{"TwoAppDirectories", {"run", "A", "B"}, "unexpected argument \"B\""},
                      BadArgumentsCase{"ContainerWithoutValue", {"run", "A", "--container"}, "--container needs a value"},
                      BadArgumentsCase{"EmptyDevicePath", {"run", "A", "--device", ""}, "--device needs a non-empty path"},
                      BadArgumentsCase{"ContainerTwice", {"run", "A", "--container", "x", "--container", "y"},
                                       "--container given twice"},
                      BadArgumentsCase{"TimeoutWithoutValue", {"run", "A", "--timeout"}, "--timeout needs a value"},
                      BadArgumentsCase{"TimeoutText", {"run", "A", "--timeout", "ten"}, "positive number"},
                      BadArgumentsCase{"TimeoutZero", {"run", "A", "--timeout", "0"}, "positive number"},
                      BadArgumentsCase{"TimeoutNegative", {"run", "A", "--timeout", "-3"}, "positive number"},
                      BadArgumentsCase{"TimeoutTrailingText", {"run", "A", "--timeout", "5s"}, "positive number"},
                      BadArgumentsCase{"TimeoutInfinite", {"run", "A", "--timeout", "inf"}, "positive number"},
                      BadArgumentsCase{"LaunchNotificationWithoutValue", {"run", "A", "--launch-notification"},
                                       "--launch-notification needs a value"},
                      BadArgumentsCase{"LaunchNotificationTwice",
                                       {"run", "A", "--launch-notification", "x", "--launch-notification", "y"},
                                       "--launch-notification given twice"},
                      BadArgumentsCase{"HelpWithArguments", {"help", "run"}, "help takes no arguments"},
                      BadArgumentsCase{"ControlAppTwice", {"control", "-", "--app", "a", "--app", "b"},
                                       "--app given twice"},
                      BadArgumentsCase{"ControlEmptyDeviceData", {"control", "-", "--device-data", ""},
                                       "--device-data needs a value"},
                      BadArgumentsCase{"SnapshotWithoutFile", {"snapshot", "--app", "a"}, "snapshot needs the PNG file"},
                      BadArgumentsCase{"SnapshotTwoFiles", {"snapshot", "a.png", "b.png"}, "snapshot takes one file"},
                      BadArgumentsCase{"SnapshotStandardInput", {"snapshot", "-"}, "unknown option \"-\" for snapshot"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol
