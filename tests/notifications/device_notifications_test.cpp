// Device control for notifications: a push reaches the application as its state
// decides, taps and the settings button open the application, the permission prompt
// and APNs are answered, and the listing shows what the device holds.

#include <gtest/gtest.h>

#include "platform/linux/notifications/device_notifications.h"
#include "platform/testing/control_harness.h"
#include "platform/testing/fake_notification_delegates.h"
#include "platform/testing/test_environment.h"
#include "platform/user_notifications.h"

namespace zol {
namespace {

using std::chrono::seconds;
using Journal = FakeAppDelegateCallbacks::Journal;
// The fixture hands this one callback to its fake application delegate; what arrives through it is
// read back from own.received and own.states.
constexpr auto kRemote = AppDelegateCallback::DidReceiveRemoteNotification;

// Has an alert and a sound but no content-available, so it is something to show and gives no
// reason to wake the application. The keys beside aps let a test check that the whole payload is
// carried along.
const Value kAlertPayload = Value::parse(R"({"aps":{"alert":{"title":"Hi","body":"There"},"sound":"default"},
                                             "gcm.message_id":"m1","extra":"x"})");
// The counterpart: content-available without an alert, so it wakes the application and leaves
// nothing to show.
const Value kSilentPayload = Value::parse(R"({"aps":{"content-available":1},"gcm.message_id":"m2"})");

// Starts each test with an active application that has neither permission nor a registration,
// since several tests need exactly that state. The others call allowAndRegister() first. Commands
// go in through hands_, and effects are read from the two fake delegates or from listing().
class DeviceNotificationsTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so env_ and the delegates' journal must
  // stay declared before the members that use them here. The harness gets a way to drain the
  // dispatch queue, which reaches env_ through this.
  DeviceNotificationsTest()
      : journal_(std::make_shared<Journal>()),
        appDelegate_(std::make_shared<FakeNotificationAppDelegate>(journal_, std::set{kRemote})),
        hands_(env_.environment(), appDelegate_, [this] { env_.dispatch().drain(); }),
        centerDelegate_(std::make_shared<FakeNotificationCenterDelegate>()) {
    // The centre holds its delegate weakly, so the centerDelegate_ member is what keeps it alive
    // for the length of a test.
    center().setDelegate(centerDelegate_);
    application().moveToState(UIApplicationState::Active);
  }

  UNUserNotificationCenter& center() { return *env_.environment().userNotificationCenter; }
  UIApplication& application() { return hands_.application(); }
  Expected<Value> send(Value command) { return hands_.send(command); }
  // Takes the value without a check, so it fits only where the command is expected to succeed.
  // Each call sends the command again; a listing stored earlier does not show later changes.
  Value listing() { return send(Value{{"cmd", "notifications"}}).value(); }

  // The order matters: the permission command is refused unless a request is already waiting, so
  // the request comes first. ASSERT_TRUE returns from this helper only, and that is why it must
  // return void.
  void allowAndRegister() {
    center().requestAuthorization(UNAuthorizationOptions::Alert, [](bool, std::optional<Error>) {});
    // Lets the request become a waiting prompt before the next command answers it.
    env_.dispatch().drain();
    ASSERT_TRUE(send(Value{{"cmd", "notificationPermission"}, {"allow", true}}));
    application().registerForRemoteNotifications();
    // Registration is completed on the dispatch queue; a push sent before this drain could still
    // find the application unregistered.
    env_.dispatch().drain();
  }

  TestEnvironment env_;
  std::shared_ptr<Journal> journal_;
  std::shared_ptr<FakeNotificationAppDelegate> appDelegate_;
  ControlHarness hands_;
  std::shared_ptr<FakeNotificationCenterDelegate> centerDelegate_;
};

TEST_F(DeviceNotificationsTest, ChecksThatAPushNeedsARegisteredApplicationAndADictionary) {
  // Sent before allowAndRegister(), with a payload that is otherwise valid, so the missing
  // registration is the one cause of the refusal.
  auto unregistered = send(Value{{"cmd", "push"}, {"payload", kAlertPayload}});
  ASSERT_FALSE(unregistered);
  EXPECT_NE(unregistered.error().message.find("not registered"), std::string::npos);
  allowAndRegister();
  // By now the application is registered, so these two refusals come from the payload: once a
  // string instead of a dictionary, once none at all.
  EXPECT_FALSE(send(Value{{"cmd", "push"}, {"payload", "text"}}));
  EXPECT_FALSE(send(Value{{"cmd", "push"}}));
  EXPECT_TRUE(centerDelegate_->presented.empty());
}

TEST_F(DeviceNotificationsTest, ChecksThatAVisiblePushInTheForegroundAsksTheDelegateWhatToShow) {
  allowAndRegister();
  // The fake gives this answer as soon as it is asked, so the push is already settled when the
  // listing is read below.
  centerDelegate_->presentationAnswer = UNNotificationPresentationOptions::Banner | UNNotificationPresentationOptions::Sound;
  auto answer = send(Value{{"cmd", "push"}, {"payload", kAlertPayload}});
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ((*answer)["state"], "active");
  EXPECT_EQ((*answer)["woke"], false);

  ASSERT_EQ(centerDelegate_->presented.size(), 1u);
  const auto& content = centerDelegate_->presented[0].request.content;
  EXPECT_EQ(content.title, "Hi");
  EXPECT_EQ(content.body, "There");
  // The whole payload is kept as userInfo, with aps and the keys beside it, not just the parts
  // used for title and body.
  EXPECT_EQ(content.userInfo, kAlertPayload);
  EXPECT_TRUE(appDelegate_->own.received.empty()) << "no content-available: the application is not woken";

  auto push = listing()["pushes"][0];
  EXPECT_EQ(push["shown"], true);
  // The listing puts sound before banner although the answer above was combined the other way
  // round, so the order is the listing's own. The extra parentheses keep the macro from splitting
  // the braces at the comma.
  EXPECT_EQ(push["presentationOptions"], (Value{"sound", "banner"}));
  // The identifier from the push answer is the one in the delivered list, which is what lets a
  // caller tap this notification later.
  EXPECT_EQ(listing()["delivered"][0]["identifier"], (*answer)["identifier"]);
}

TEST_F(DeviceNotificationsTest, ChecksThatABackgroundPushWakesTheApplicationAndItsFetchResultIsListedWhenItComes) {
  allowAndRegister();
  application().moveToState(UIApplicationState::Background);
  // Without a ready answer the fake keeps the completion handler in heldFetches, so the test can
  // choose when the fetch ends.
  appDelegate_->own.fetchAnswer.reset();
  auto answer = send(Value{{"cmd", "push"}, {"payload", kSilentPayload}});
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["state"], "background");
  EXPECT_EQ((*answer)["woke"], true);
  // Recorded while the callback ran: the application is woken in the background and is not brought
  // to the front by the push.
  ASSERT_EQ(appDelegate_->own.states, std::vector<UIApplicationState>{UIApplicationState::Background});
  EXPECT_TRUE(centerDelegate_->presented.empty());
  // The entry exists at once, with null until the application reports its fetch result.
  EXPECT_EQ(listing()["pushes"][0]["fetchResult"], nullptr);

  // The result is still accepted 25 seconds after the push, and it fills in the entry that was
  // already listed.
  env_.dispatch().advance(seconds(25));
  appDelegate_->own.heldFetches[0](UIBackgroundFetchResult::NewData);
  env_.dispatch().drain();
  EXPECT_EQ(listing()["pushes"][0]["fetchResult"], "newData");
}

TEST_F(DeviceNotificationsTest, ChecksThatWithoutPermissionAVisiblePushIsNotShownButStillWakesTheApplication) {
  // Registers without asking for permission: the two are independent, and this test needs a
  // registered application that may not show anything.
  application().registerForRemoteNotifications();
  env_.dispatch().drain();
  Value both = kAlertPayload;
  // Changes a copy of the visible payload, so one push has both an alert to show and a reason to
  // wake. The two effects can then be told apart: the first is refused, the second still happens.
  both["aps"]["content-available"] = 1;
  ASSERT_TRUE(send(Value{{"cmd", "push"}, {"payload", both}}));
  EXPECT_TRUE(centerDelegate_->presented.empty());
  EXPECT_EQ(appDelegate_->own.received.size(), 1u);
  auto push = listing()["pushes"][0];
  EXPECT_EQ(push["shown"], false);
  EXPECT_NE(push["reason"].get<std::string>().find("not allowed"), std::string::npos);
}

TEST_F(DeviceNotificationsTest, ChecksThatTappingADeliveredNotificationOpensTheApplicationWithIt) {
  allowAndRegister();
  application().moveToState(UIApplicationState::Background);
  auto pushed = send(Value{{"cmd", "push"}, {"payload", kAlertPayload}});
  ASSERT_TRUE(pushed);
  const std::string identifier = (*pushed)["identifier"];
  EXPECT_TRUE(centerDelegate_->presented.empty()) << "in the background the device shows it without asking";

  // Both refusals come before the real tap, because that tap takes the notification off the list.
  // The first names an unknown identifier; the second gives an identifier and a payload together,
  // where just one of them may say what is tapped.
  EXPECT_FALSE(send(Value{{"cmd", "tapNotification"}, {"identifier", "no-such"}}));
  EXPECT_FALSE(send(Value{{"cmd", "tapNotification"}, {"identifier", identifier}, {"payload", kAlertPayload}}));
  auto tapped = send(Value{{"cmd", "tapNotification"}, {"identifier", identifier}});
  ASSERT_TRUE(tapped);
  EXPECT_EQ((*tapped)["delivered"], true);
  // The application was in the background, so the tap itself brought it to the front.
  EXPECT_EQ(application().applicationState(), UIApplicationState::Active);
  ASSERT_EQ(centerDelegate_->responses.size(), 1u);
  EXPECT_EQ(centerDelegate_->responses[0].notification.request.identifier, identifier);
  // No action was named in the command, so the response carries the default one, as for a tap on
  // the notification itself.
  EXPECT_EQ(centerDelegate_->responses[0].actionIdentifier, UNNotificationDefaultActionIdentifier);
  EXPECT_TRUE(listing()["delivered"].empty());

  // A payload stands in for an identifier, so the notification need not have been delivered
  // before. The named action replaces the default one in the response.
  ASSERT_TRUE(send(Value{{"cmd", "tapNotification"}, {"payload", kSilentPayload}, {"action", "archive"}}));
  EXPECT_EQ(centerDelegate_->responses[1].actionIdentifier, "archive");
  EXPECT_EQ(centerDelegate_->responses[1].notification.request.content.userInfo, kSilentPayload);
}

TEST_F(DeviceNotificationsTest, ChecksThatTheSettingsButtonReachesTheDelegateWithOrWithoutANotification) {
  // Neither permission nor registration is set up here, as the settings button depends on neither.
  ASSERT_TRUE(send(Value{{"cmd", "openNotificationSettings"}}));
  ASSERT_TRUE(send(Value{{"cmd", "openNotificationSettings"}, {"payload", kAlertPayload}}));
  EXPECT_FALSE(send(Value{{"cmd", "openNotificationSettings"}, {"payload", 3}}));
  // Two entries for three commands: the one with a number as payload was refused before it reached
  // the delegate. Without a payload the delegate gets no notification, hence the empty first
  // entry.
  ASSERT_EQ(centerDelegate_->settingsOpened.size(), 2u);
  EXPECT_FALSE(centerDelegate_->settingsOpened[0]);
  EXPECT_EQ(centerDelegate_->settingsOpened[1]->request.content.userInfo, kAlertPayload);
}

TEST_F(DeviceNotificationsTest, ChecksThatThePermissionAnswerNeedsAWaitingPromptSoATestCanRetry) {
  auto early = send(Value{{"cmd", "notificationPermission"}, {"allow", true}});
  ASSERT_FALSE(early);
  // Matches a part of the message that a retrying caller can recognise, to tell "not asked yet"
  // from other failures.
  EXPECT_NE(early.error().message.find("no notification permission request is waiting"), std::string::npos);
  EXPECT_FALSE(send(Value{{"cmd", "notificationPermission"}, {"allow", "yes"}}));

  std::optional<bool> granted;
  center().requestAuthorization(UNAuthorizationOptions::Badge, [&](bool value, std::optional<Error>) { granted = value; });
  // After this drain the request is still open; granted stays empty until the command below
  // answers the prompt.
  env_.dispatch().drain();
  EXPECT_EQ(listing()["permissionPrompt"]["options"], Value{"badge"});
  auto answer = send(Value{{"cmd", "notificationPermission"}, {"allow", false}});
  // A refusal by the person is still a successful command. It fails only when there is nothing to
  // answer or the command is malformed.
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["authorizationStatus"], "denied");
  EXPECT_EQ(granted, false);
  EXPECT_EQ(listing()["authorizationStatus"], "denied");
}

// The command leaves out cmd, which the test adds. A set nextAnswer means that the command is
// accepted and the listing then shows this word.
struct ApnsCommandCase {
  const char* name;
  Value command;
  std::optional<std::string> nextAnswer;  // none: refused
};

class ApnsCommandTest : public DeviceNotificationsTest, public ::testing::WithParamInterface<ApnsCommandCase> {};

TEST_P(ApnsCommandTest, ChecksThatTheNextRegistrationAnswerIsOneClearChoice) {
  Value command = GetParam().command;
  command["cmd"] = "apns";
  auto answer = send(command);
  // Compares acceptance first, so a refused case can leave at the return below without touching
  // the listing or an empty optional.
  ASSERT_EQ(answer.has_value(), GetParam().nextAnswer.has_value());
  if (!answer) return;
  EXPECT_EQ(listing()["apns"]["nextAnswer"], *GetParam().nextAnswer);
}

// A token needs whole bytes in hex digits of either case: "0aFF" is two bytes, "abc" leaves half a
// byte over, and "zz" has no hex digits. Exactly one choice must be made, so an empty command and
// one with both token and silent are refused. The names become test name suffixes and must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Commands, ApnsCommandTest,
    ::testing::Values(ApnsCommandCase{"Token", Value{{"token", "0aFF"}}, "token"},
                      ApnsCommandCase{"Failure", Value{{"fail", "no network"}}, "fail"},
                      ApnsCommandCase{"Silence", Value{{"silent", true}}, "silent"},
                      ApnsCommandCase{"OddToken", Value{{"token", "abc"}}, std::nullopt},
                      ApnsCommandCase{"NotHex", Value{{"token", "zz"}}, std::nullopt},
                      ApnsCommandCase{"EmptyFailure", Value{{"fail", ""}}, std::nullopt},
                      ApnsCommandCase{"SilentFalse", Value{{"silent", false}}, std::nullopt},
                      ApnsCommandCase{"Nothing", Value::object(), std::nullopt},
                      ApnsCommandCase{"Two", Value{{"token", "00"}, {"silent", true}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceNotificationsTest, ChecksThatTheListingShowsScheduledRequestsWithTheirTriggersAndTheRegisteredToken) {
  allowAndRegister();
  // Sets the answer for the next registration, so the application has to register again
  // afterwards; the registration in allowAndRegister() was already answered. The token comes back
  // in capitals, "0aff" as "0AFF".
  ASSERT_TRUE(send(Value{{"cmd", "apns"}, {"token", "0aff"}}));
  application().registerForRemoteNotifications();
  env_.dispatch().drain();
  // The date has to lie ahead of the test clock, or the centre would refuse the request. It
  // carries no time zone; the listing gives it as 00:05:00Z, so the calendar here counts in UTC.
  UNNotificationRequest request{"later", {}, UNNotificationTrigger::calendar({2026, 1, 1, 0, 5, 0}, false)};
  request.content.body = "in five minutes";
  center().addNotificationRequest(request, {});
  env_.dispatch().drain();

  auto shown = listing();
  EXPECT_EQ(shown["authorizationStatus"], "authorized");
  EXPECT_EQ(shown["apns"]["registered"], true);
  EXPECT_EQ(shown["apns"]["deviceToken"], "0AFF");
  ASSERT_EQ(shown["pending"].size(), 1u);
  EXPECT_EQ(shown["pending"][0]["identifier"], "later");
  EXPECT_EQ(shown["pending"][0]["trigger"],
            (Value{{"type", "calendar"},
                   {"dateComponents", {{"year", 2026}, {"month", 1}, {"day", 1}, {"hour", 0}, {"minute", 5}, {"second", 0}}},
                   {"repeats", false}}));
  EXPECT_EQ(shown["pending"][0]["nextTriggerDate"], "2026-01-01T00:05:00Z");
}

// Builds its own application instead of using the fixture, which moves its application to the
// active state at once. Here the launch itself has to be the first step.
TEST(LaunchNotificationTest, ChecksThatALaunchFromATapCarriesThePayloadAndTheResponseFollows) {
  TestEnvironment env;
  auto journal = std::make_shared<Journal>();
  auto delegate = std::make_shared<FakeNotificationAppDelegate>(journal, std::set<AppDelegateCallback>{});
  UIApplication application(env.environment(), delegate);
  auto centerDelegate = std::make_shared<FakeNotificationCenterDelegate>();
  env.environment().userNotificationCenter->setDelegate(centerDelegate);

  // The launch and the response are two steps in this order: first the application starts with the
  // payload in its options, then the centre's delegate gets the response for the same payload.
  application.finishLaunching(device_notifications::launchOptionsForNotification(kAlertPayload));
  ASSERT_TRUE(delegate->launchOptions);
  EXPECT_EQ((*delegate->launchOptions)["UIApplicationLaunchOptionsRemoteNotificationKey"], kAlertPayload);
  device_notifications::respondToLaunchNotification(application, kAlertPayload);
  ASSERT_EQ(centerDelegate->responses.size(), 1u);
  EXPECT_EQ(centerDelegate->responses[0].notification.request.content.userInfo, kAlertPayload);
}

}  // namespace
}  // namespace zol
