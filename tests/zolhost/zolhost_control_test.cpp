// Reaching a running host from outside: `zolhost control` through the host's control
// socket, the one-host-per-application rule on a device, and a killed host's socket.

#include <gtest/gtest.h>

#include <csignal>

#include "tests/zolhost/zolhost_process_fixture.h"
#include "zolhost/control_socket_location.h"

namespace zol {
namespace {

// Hosts and clients here are separate processes that share only the device data directory:
// startHost and control both pass it, and the host's socket is found from it.
class ZolhostControlTest : public ZolhostProcessTest {
 protected:
  // A host of `app`, answering on its standard input too. Once it answered there, its
  // socket listens.
  std::unique_ptr<ChildProcess> startHost(const std::filesystem::path& app) {
    auto host = std::make_unique<ChildProcess>(runArgumentsFor(app, {"--control"}));
    host->write("{\"cmd\":\"describe\"}\n");
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The line read here is the describe answer, so a test's next read gets the answer to
    // its own command.
    EXPECT_TRUE(host->readLineStartingWith("control: ")) << host->errorOutput();
    return host;
  }
  // `input` matters for the command "-", which makes control read its commands from standard
  // input.
  ChildResult control(std::vector<std::string> arguments, const std::string& input = {}) const {
    std::vector<std::string> command{ZOLHOST_PATH, "control", "--device-data", deviceData().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runChild(command, input);
  }
  std::filesystem::path socketOf(const std::string& bundleIdentifier) const {
    return controlSocketLocation(deviceData(), bundleIdentifier)->socket();
  }
  // Splits at newlines and drops a last piece without one. These lines are bare JSON, unlike the
  // host's own output, where controlAnswers has to strip the "control: " prefix first.
  static std::vector<Value> answerLines(const std::string& output) {
    std::vector<Value> answers;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
      answers.push_back(Value::parse(output.substr(start, end - start), nullptr, false));
    }
    return answers;
  }
};

struct OneCommandCase {
  const char* name;
  std::string command;
  int status;
  const char* answerMentions;
};

TEST_F(ZolhostControlTest, ChecksThatControlReachesTheRunningHostAndExitsWithTheAnswersStatus) {
  writeApp(kIdleApp);
  auto host = startHost(appDirectory());
  // The order matters, as all cases talk to one host: SpreadOverLines names no state and expects
  // the "background" that the case before it set. The mentions are searched in the raw output, so
  // NoCmd spells the quotes around cmd with the backslashes they have inside a JSON string.
  const std::vector<OneCommandCase> cases{
      {"MovesTheApplication", R"({"cmd":"appState","state":"background"})", 0, R"("state":"background")"},
      {"SpreadOverLines", "{\n  \"cmd\": \"appState\"\n}", 0, R"("state":"background")"},
      {"UnknownCommand", R"({"cmd":"noSuchCommand"})", 1, "unknown command"},
      {"NotJson", "this is not json", 1, "not JSON"},
      {"NoCmd", R"({"state":"active"})", 1, "\\\"cmd\\\""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ChildResult result = control({testCase.command});
    EXPECT_EQ(result.status, testCase.status) << result.errorOutput;
    auto answers = answerLines(result.output);
    ASSERT_EQ(answers.size(), 1u) << result.output;
    // The exit status and the answer must agree: 0 goes with ok true, 1 with ok false.
    EXPECT_EQ(answers[0]["ok"], testCase.status == 0);
    EXPECT_NE(result.output.find(testCase.answerMentions), std::string::npos) << result.output;
  }

  // Standard input and the socket talk to one session.
  host->write("{\"cmd\":\"appState\"}\n");
  auto line = host->readLineStartingWith("control: ");
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(R"("state":"background")"), std::string::npos) << *line;

  // Four lines, one of them blank, give three answers: the blank line gets none, and the bad line
  // does not keep the following help from being answered. One failed answer is enough for status
  // 1.
  ChildResult several = control({"-"}, "{\"cmd\":\"appState\",\"state\":\"active\"}\n\nnonsense\n{\"cmd\":\"help\"}\n");
  EXPECT_EQ(several.status, 1) << "one answer was not ok";
  auto answers = answerLines(several.output);
  ASSERT_EQ(answers.size(), 3u) << several.output;
  EXPECT_EQ(answers[0]["state"], "active");
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_TRUE(answers[2]["commands"].is_array());

  ChildResult allOk = control({"-"}, "{\"cmd\":\"appState\"}\n{\"cmd\":\"memoryWarning\"}\n");
  EXPECT_EQ(allOk.status, 0) << allOk.output << allOk.errorOutput;

  ChildResult quit = control({R"({"cmd":"quit"})"});
  EXPECT_EQ(quit.status, 0) << quit.errorOutput;
  EXPECT_EQ(answerLines(quit.output), (std::vector<Value>{Value{{"ok", true}}}));
  // The host must have ended before the socket is looked for, since the client may return while
  // the host is still shutting down.
  EXPECT_EQ(host->wait(), 0) << host->errorOutput();
  EXPECT_FALSE(std::filesystem::exists(socketOf(kIdentifier))) << "the socket goes with the host";
}

TEST_F(ZolhostControlTest, ChecksThatSnapshotWritesTheRunningHostsScreenWithControlsStatuses) {
  writeApp(kIdleApp);
  auto host = startHost(appDirectory());
  auto snapshot = [&](const std::filesystem::path& out) {
    return runChild({ZOLHOST_PATH, "snapshot", "--device-data", deviceData().string(), out.string()});
  };
  // This lies beside the device data and the container, not in them. The application's own
  // snapshot command is held to those two places, but a command from outside may write here.
  std::filesystem::path out = deviceData().parent_path() / "screen.png";
  ChildResult taken = snapshot(out);
  EXPECT_EQ(taken.status, 0) << taken.output << taken.errorOutput;
  auto answers = answerLines(taken.output);
  ASSERT_EQ(answers.size(), 1u) << taken.output;
  EXPECT_EQ(answers[0]["path"], std::filesystem::weakly_canonical(out).string());
  EXPECT_GT(answers[0]["width"].get<int>(), 0);
  EXPECT_GT(std::filesystem::file_size(out), 0u);

  // Status 1 means that the host was reached and answered with an error; status 2, at the end of
  // this test, means that no host was reached.
  ChildResult noDirectory = snapshot(deviceData().parent_path() / "missing" / "screen.png");
  EXPECT_EQ(noDirectory.status, 1) << noDirectory.output;
  EXPECT_NE(noDirectory.output.find("no directory"), std::string::npos) << noDirectory.output;

  host->write("{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(host->wait(), 0) << host->errorOutput();
  EXPECT_EQ(snapshot(out).status, 2) << "no host runs there any more";
}

TEST_F(ZolhostControlTest, ChecksThatControlSaysWhenNoHostOrSeveralHostsRunOnTheDevice) {
  ChildResult nobody = control({R"({"cmd":"describe"})"});
  EXPECT_EQ(nobody.status, 2);
  EXPECT_NE(nobody.errorOutput.find("no host is running on the device at " + deviceData().string()),
            std::string::npos)
      << nobody.errorOutput;
  // Standard output is for answers only, so with no host to answer it stays empty and the reason
  // goes to standard error.
  EXPECT_EQ(nobody.output, "");

  writeApp(kIdleApp);
  auto other = writeOtherApp("com.zol.mobile.other", kIdleApp);
  auto first = startHost(appDirectory());
  auto second = startHost(other);

  ChildResult unclear = control({R"({"cmd":"appState"})"});
  EXPECT_EQ(unclear.status, 2);
  // The list does not follow the order of starting: the processtest host started first but is
  // expected last.
  EXPECT_NE(unclear.errorOutput.find("com.zol.mobile.other, com.zol.mobile.processtest"), std::string::npos)
      << unclear.errorOutput;
  EXPECT_NE(unclear.errorOutput.find("--app"), std::string::npos) << unclear.errorOutput;

  ChildResult chosen = control({"--app", "com.zol.mobile.other", R"({"cmd":"appState","state":"inactive"})"});
  EXPECT_EQ(chosen.status, 0) << chosen.errorOutput;
  // The other host still being active shows that the command above reached only the chosen one.
  ChildResult untouched = control({"--app", kIdentifier, R"({"cmd":"appState"})"});
  EXPECT_NE(untouched.output.find(R"("state":"active")"), std::string::npos) << untouched.output;

  ChildResult absent = control({"--app", "com.zol.mobile.absent", R"({"cmd":"appState"})"});
  EXPECT_EQ(absent.status, 2);
  EXPECT_NE(absent.errorOutput.find("no host of com.zol.mobile.absent is running"), std::string::npos)
      << absent.errorOutput;
}

TEST_F(ZolhostControlTest, ChecksThatASecondHostOfTheApplicationRefusesToStartNamingTheFirst) {
  writeApp(kIdleApp);
  auto first = startHost(appDirectory());
  // The quit on its input lets a host that wrongly started end at once, instead of running until
  // the safety timeout.
  ChildResult second = runChild(runArguments({"--control"}), "{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(lineCount(second.errorOutput), 1u) << second.errorOutput;
  EXPECT_NE(second.errorOutput.find("already running"), std::string::npos) << second.errorOutput;
  EXPECT_NE(second.errorOutput.find("process " + std::to_string(first->pid())), std::string::npos)
      << second.errorOutput;
  EXPECT_EQ(second.output, "") << "the refused host must not run the application";

  // The refused host must also leave the first one's socket in place and working.
  ChildResult stillServed = control({R"({"cmd":"appState"})"});
  EXPECT_EQ(stillServed.status, 0) << stillServed.errorOutput;
}

TEST_F(ZolhostControlTest, ChecksThatAKilledHostsSocketIsReplacedByTheNextHost) {
  writeApp(kIdleApp);
  auto killed = startHost(appDirectory());
  // SIGKILL cannot be caught, so the host gets no chance to remove its socket. Waiting for its end
  // then makes sure that nothing is listening any more.
  killed->signal(SIGKILL);
  killed->wait();
  // Without a leftover socket the rest of the test would prove nothing, so this is an ASSERT.
  ASSERT_TRUE(std::filesystem::exists(socketOf(kIdentifier)));
  EXPECT_EQ(control({R"({"cmd":"appState"})"}).status, 2) << "nothing answers on a killed host's socket";

  // startHost returns after the new host has answered, so the control call below does not race
  // with its start.
  auto next = startHost(appDirectory());
  ChildResult reached = control({R"({"cmd":"appState"})"});
  EXPECT_EQ(reached.status, 0) << reached.errorOutput;
}

}  // namespace
}  // namespace zol
