/*
 * Feeds JSON command lines to a ControlSession and compares the answers its callback receives. The
 * shared fixture builds a test environment, a delegate holding an optional window, the
 * application, and a session whose exit hook records the status instead of ending the process.
 * Tests that need their own commands fill a ControlCommandRegistry and build a second session over
 * it, which they pass to the fixture's sending helper. Where the timing or order of an answer
 * matters, a test calls handleLine itself, because the helper expects exactly one answer before
 * that call returns.
 */
#include "zolhost/control_session.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ui_application.h"

namespace zol {
namespace {

class WindowOnlyDelegate : public UIApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(UIApplication&, const std::optional<Value>&) override { return true; }
  std::shared_ptr<UIWindow> window() const override { return window_; }
  // Null until a test assigns it, so a test that leaves it alone sees an application without a
  // window.
  std::shared_ptr<UIWindow> window_;
};

class TaggedView : public UIView {
 public:
  std::string className() const override { return "TaggedView"; }
  // The describe answer carries this object under the node's "details" key.
  Value describeDetails() const override { return Value{{"label", "hello"}}; }
};

class NamedController : public UIViewController {
 public:
  // One string serves as class name and as the stem of the title, so that several instances can be
  // told apart in a described tree.
  explicit NamedController(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return name_; }
  Value describeDetails() const override { return Value{{"title", name_ + " title"}}; }

 private:
  std::string name_;
};

class ControlSessionTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in the order written here: the environment and
  // delegate come before the application, and exits_ before session_, whose exit hook writes to it
  // through this. Keep that order when adding members.
  ControlSessionTest()
      : delegate_(std::make_shared<WindowOnlyDelegate>()),
        application_(test_.environment(), delegate_),
        session_(test_.environment(), application_,
                 ControlSession::Hooks{[] { return nullptr; }, [this](int status) { exits_.push_back(status); }}) {}

  // Uses the fixture's session unless another one is passed. The answer must arrive while
  // handleLine runs, so this does not suit a command that replies later.
  Value send(std::string_view line, ControlSession* session = nullptr) {
    std::vector<Value> answers;
    (session ? *session : session_).handleLine(line, [&](Value answer) { answers.push_back(std::move(answer)); });
    EXPECT_EQ(answers.size(), 1u) << line;
    // The count check above does not stop the test, so a missing answer becomes a null Value
    // rather than an access past the end of the vector.
    return answers.empty() ? Value() : answers[0];
  }

  TestEnvironment test_;
  std::shared_ptr<WindowOnlyDelegate> delegate_;
  UIApplication application_;
  std::vector<int> exits_;
  ControlSession session_;
};

struct MalformedCase {
  const char* name;
  const char* line;
  // A fragment the error must contain; the rest of the wording is free to change.
  const char* mentions;
};

class ControlSessionMalformedTest : public ControlSessionTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(ControlSessionMalformedTest, ChecksThatMalformedLinesGetAnErrorAnswer) {
  Value answer = send(GetParam().line);
  EXPECT_EQ(answer["ok"], false);
  // Stops the test here, because extracting a string from a value of another type would throw.
  ASSERT_TRUE(answer["error"].is_string());
  EXPECT_NE(answer["error"].get<std::string>().find(GetParam().mentions), std::string::npos) << answer.dump();
  // Several cases carry the word "quit" in a malformed shape; none of them may reach the exit
  // hook.
  EXPECT_TRUE(exits_.empty());
}

// The cases fail at successive stages: text that does not parse, valid JSON that is not an object,
// an object without a string "cmd", an unknown command, and a known command with a bad argument.
// "\"quit\"" with its quotes parses, for example, so it must fail on its type and not as "not
// JSON".
INSTANTIATE_TEST_SUITE_P(Cases, ControlSessionMalformedTest,
                         ::testing::Values(MalformedCase{"NotJson", "quit", "not JSON"},
                                           MalformedCase{"Truncated", "{\"cmd\":\"quit\"", "not JSON"},
                                           MalformedCase{"Array", "[\"quit\"]", "JSON object"},
                                           MalformedCase{"Text", "\"quit\"", "JSON object"},
                                           MalformedCase{"NoCmd", "{\"command\":\"quit\"}", "\"cmd\""},
                                           MalformedCase{"CmdNumber", "{\"cmd\":1}", "\"cmd\""},
                                           MalformedCase{"CmdNull", "{\"cmd\":null}", "\"cmd\""},
                                           MalformedCase{"UnknownCommand", "{\"cmd\":\"fly\"}", "fly: unknown command"},
                                           MalformedCase{"BadState", "{\"cmd\":\"appState\",\"state\":1}", "appState"},
                                           MalformedCase{"UnknownState", "{\"cmd\":\"appState\",\"state\":\"off\"}",
                                                         "\"off\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlSessionTest, ChecksThatQuitAnswersAndThenExitsWithZero) {
  // The answer callback and the exit hook append to the same vector, which makes their relative
  // order visible. Exiting first would lose the answer.
  std::vector<std::string> order;
  ControlSession session(test_.environment(), application_,
                         ControlSession::Hooks{nullptr, [&](int status) { order.push_back("exit " + std::to_string(status)); }});
  session.handleLine(R"({"cmd":"quit","id":"q1"})", [&](Value answer) { order.push_back(answer.dump()); });
  EXPECT_EQ(order, (std::vector<std::string>{R"({"ok":true,"id":"q1"})", "exit 0"}));
}

TEST_F(ControlSessionTest, ChecksThatDescribeGivesTheViewAndControllerTrees) {
  auto window = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  auto root = std::make_shared<NamedController>("RootController");
  auto child = std::make_shared<NamedController>("ChildController");
  root->addChildViewController(child);
  window->setRootViewController(root);
  auto label = std::make_shared<TaggedView>();
  label->setTag(7);
  label->setFrame(Rect::make(10, 20, 30, 40));
  label->setHidden(true);
  // Adding the child controller above linked the controllers alone, so the label is the one
  // subview the root's view is expected to have.
  root->view().addSubview(label);
  root->presentViewController(std::make_shared<NamedController>("SheetController"), false);
  // The session is given no window directly; describe has to reach it through the application's
  // delegate.
  delegate_->window_ = window;

  Value answer = send(R"({"cmd":"describe"})");
  EXPECT_EQ(answer["ok"], true);
  const Value& windowNode = answer["window"];
  EXPECT_EQ(windowNode["className"], "UIWindow");
  EXPECT_EQ(windowNode["frame"], (Value{{"x", 0}, {"y", 0}, {"width", 393}, {"height", 852}}));
  // The root controller's view first; the presented sheet's transition view follows.
  ASSERT_GE(windowNode["subviews"].size(), 1u) << windowNode.dump();
  const Value& rootView = windowNode["subviews"][0];
  // Stops before the index below, which needs an element. A count of one also shows that the child
  // controller's view was not inserted.
  ASSERT_EQ(rootView["subviews"].size(), 1u) << rootView.dump();
  const Value& labelNode = rootView["subviews"][0];
  EXPECT_EQ(labelNode["className"], "TaggedView");
  EXPECT_EQ(labelNode["tag"], 7);
  EXPECT_EQ(labelNode["hidden"], true);
  EXPECT_EQ(labelNode["frame"], (Value{{"x", 10}, {"y", 20}, {"width", 30}, {"height", 40}}));
  EXPECT_EQ(labelNode["details"], (Value{{"label", "hello"}}));
  // A leaf reports an empty array, not null, so a reader can loop over "subviews" without a
  // special case.
  EXPECT_EQ(labelNode["subviews"], Value::array());

  const Value& controllers = answer["viewControllers"];
  EXPECT_EQ(controllers["className"], "RootController");
  EXPECT_EQ(controllers["details"]["title"], "RootController title");
  ASSERT_EQ(controllers["children"].size(), 1u);
  EXPECT_EQ(controllers["children"][0]["className"], "ChildController");
  EXPECT_EQ(controllers["children"][0]["presented"], nullptr);
  // A presented controller hangs off its presenter's "presented" key and does not count among the
  // children, which is why that list has size one above.
  EXPECT_EQ(controllers["presented"]["className"], "SheetController");
}

TEST_F(ControlSessionTest, ChecksThatDescribeWithoutAWindowSaysSo) {
  Value answer = send(R"({"cmd":"describe"})");
  // Having no window is a normal state, reported with null trees, and not an error.
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["window"], nullptr);
  EXPECT_EQ(answer["viewControllers"], nullptr);
}

TEST_F(ControlSessionTest, ChecksThatAppStateMovesTheApplicationThroughItsSteps) {
  std::vector<std::string> posted;
  // Declared after posted and so destroyed before it, which keeps the reference captured by the
  // observers valid for as long as the observations are held.
  std::vector<NotificationCenter::Observation> observations;
  // The foreground notification is observed although it is not expected: its absence from the
  // final list is part of the check.
  for (auto name : {kUIApplicationDidBecomeActiveNotification, kUIApplicationWillResignActiveNotification,
                    kUIApplicationDidEnterBackgroundNotification, kUIApplicationWillEnterForegroundNotification,
                    kUIApplicationDidReceiveMemoryWarningNotification}) {
    observations.push_back(test_.notificationCenter().addObserver(
        std::string(name), [&posted](const Notification& notification) { posted.push_back(notification.name); }));
  }
  EXPECT_EQ(send(R"({"cmd":"appState","state":"active"})"), (Value{{"ok", true}, {"state", "active"}}));
  EXPECT_EQ(send(R"({"cmd":"appState","state":"background"})"), (Value{{"ok", true}, {"state", "background"}}));
  EXPECT_EQ(application_.applicationState(), UIApplicationState::Background);
  // Without "state" the command is a query. It reports the current state and must post nothing.
  EXPECT_EQ(send(R"({"cmd":"appState"})"), (Value{{"ok", true}, {"state", "background"}}));
  EXPECT_EQ(send(R"({"cmd":"memoryWarning"})"), (Value{{"ok", true}}));
  // One entry comes from going active, two from going to the background, because the application
  // resigns active on the way, none from the query and one from the memory warning: four in total.
  EXPECT_EQ(posted, (std::vector<std::string>{std::string(kUIApplicationDidBecomeActiveNotification),
                                              std::string(kUIApplicationWillResignActiveNotification),
                                              std::string(kUIApplicationDidEnterBackgroundNotification),
                                              std::string(kUIApplicationDidReceiveMemoryWarningNotification)}));
}

TEST_F(ControlSessionTest, ChecksThatNonObjectResultsAndIdsAreWrapped) {
  ControlCommandRegistry registry;
  (void)registry.add({"count", "", [](const Value&, ControlContext&, ControlReply reply) { reply(Value(3)); }});
  ControlSession session(test_.environment(), application_, {}, registry);
  // An object result is merged into the answer, but 3 has no keys to merge and goes under
  // "result". The id is echoed with its JSON type intact, here an array.
  EXPECT_EQ(send(R"({"cmd":"count","id":[1]})", &session), (Value{{"ok", true}, {"result", 3}, {"id", {1}}}));
}

TEST_F(ControlSessionTest, ChecksThatALaterReplyIsDeliveredOnceAndASecondIsDropped) {
  ControlCommandRegistry registry;
  // Holds the reply beyond the handler's return, so the answer can be given after handleLine has
  // finished.
  ControlReply kept;
  (void)registry.add({"later", "", [&](const Value&, ControlContext&, ControlReply reply) { kept = reply; }});
  ControlSession session(test_.environment(), application_, {}, registry);
  std::vector<Value> answers;
  session.handleLine(R"({"cmd":"later"})", [&](Value answer) { answers.push_back(std::move(answer)); });
  EXPECT_TRUE(answers.empty());
  // Must exist before the second reply, whose log message it is there to catch.
  LogCapture capture;
  kept(Value{{"done", true}});
  // The first reply has used up the answer, so this one must leave answers at size one and show up
  // in the log alone.
  kept(controlError("too late"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (Value{{"ok", true}, {"done", true}}));
  EXPECT_TRUE(capture.contains("answered twice"));
}

TEST_F(ControlSessionTest, ChecksThatAThrowingHandlerBecomesAnErrorAnswer) {
  ControlCommandRegistry registry;
  (void)registry.add({"strict", "", [](const Value& command, ControlContext&, ControlReply reply) {
                        // Asking for an int throws when "n" is a string. The session has to catch
                        // that and turn it into an answer that starts with the command's name.
                        reply(Value{{"n", command.at("n").get<int>()}});
                      }});
  ControlSession session(test_.environment(), application_, {}, registry);
  Value answer = send(R"({"cmd":"strict","n":"seven"})", &session);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_NE(answer["error"].get<std::string>().find("strict: bad command"), std::string::npos) << answer.dump();
  // The same session and handler work again after the exception, so a throw leaves no lasting
  // damage.
  EXPECT_EQ(send(R"({"cmd":"strict","n":7})", &session), (Value{{"ok", true}, {"n", 7}}));
}

// Handlers word their errors with or without the command's name; the answer names it once.
struct ErrorWordingCase {
  const char* name;
  const char* handlerMessage;
  const char* answerError;
};

class ControlErrorWordingTest : public ControlSessionTest, public ::testing::WithParamInterface<ErrorWordingCase> {};

TEST_P(ControlErrorWordingTest, ChecksThatTheAnswerNamesTheCommandOnce) {
  ControlCommandRegistry registry;
  // The handler captures its own copy of the text, independent of the test parameter.
  const std::string message = GetParam().handlerMessage;
  (void)registry.add({"tap", "", [message](const Value&, ControlContext&, ControlReply reply) {
                        reply(controlError(message));
                      }});
  ControlSession session(test_.environment(), application_, {}, registry);
  // Compares the whole answer, so a doubled or missing command prefix fails, as would an extra
  // key.
  EXPECT_EQ(send(R"({"cmd":"tap"})", &session), (Value{{"ok", false}, {"error", GetParam().answerError}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlErrorWordingTest,
    ::testing::Values(
        ErrorWordingCase{"AlreadyNamed", "tap: \"tag\" must be a view tag", "tap: \"tag\" must be a view tag"},
        ErrorWordingCase{"NotNamed", "\"tag\" must be a view tag", "tap: \"tag\" must be a view tag"},
        // another command's name, or the name without its colon, is part of the message
        ErrorWordingCase{"NamesAnotherCommand", "tapBack: nothing to go back from", "tap: tapBack: nothing to go back from"},
        ErrorWordingCase{"StartsWithTheNameAsAWord", "tap needs a window", "tap: tap needs a window"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlAnswerLineTest, ChecksThatAnswerLinesArePrefixedAndSurviveInvalidText) {
  EXPECT_EQ(ControlSession::formatAnswerLine(Value{{"ok", true}}), R"(control: {"ok":true})");
  // The byte 0xff cannot occur in valid UTF-8, and a strict JSON serializer would refuse it.
  // Formatting must still give a line, since this text may be an error message on its way out.
  std::string line = ControlSession::formatAnswerLine(Value{{"ok", false}, {"error", std::string("bad \xff byte")}});
  EXPECT_TRUE(line.starts_with("control: {\"ok\":false"));
  // A newline inside the text would split the answer in two for a reader that works line by line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace zol
