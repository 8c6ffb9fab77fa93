// Notification delivery and the PushMessaging module on a simulated device: foreground
// presentation, the combined fetch answer, the 25-second background paths, opened
// notifications, registerDevice and its 10-second check, the relay switched off,
// time-bound messages, duplicate suppression and operations before configureApp.
#include <gtest/gtest.h>

#include "messaging/push/apns_token_text.h"
#include "platform/notifications/apns_connection.h"
#include "tests/push/push_world.h"

namespace zol::messaging::testing {
namespace {

using std::chrono::seconds;
using Fetch = UIBackgroundFetchResult;

const Value kForegroundPayload{{"aps", {{"alert", {{"title", "Hello"}}}}}, {"gcm.message_id", "m-1"}, {"k", "v"}};
const Value kBackgroundPayload{{"aps", {{"content-available", 1}}}, {"gcm.message_id", "m-2"}, {"score", "7"}};

std::vector<std::string> names(const std::vector<SentEvent>& events) {
  std::vector<std::string> result;
  for (const auto& event : events) result.push_back(event.name);
  return result;
}

// What the foreground presentation decides: the options the centre got and the events.
struct PresentationCase {
  const char* name;
  Value listed;  // null: key absent
  UNNotificationPresentationOptions options;
};

class ForegroundPresentationTest : public ::testing::TestWithParam<PresentationCase> {};

TEST_P(ForegroundPresentationTest, ChecksThatTheConfigurationPresentsAndTheScriptHearsTheMessage) {
  const auto& param = GetParam();
  PushWorld::Options options;
  options.jsonConfiguration = param.listed.is_null() ? Value::object()
                                                     : Value{{"messaging_ios_foreground_presentation_options", param.listed}};
  PushWorld world(options);
  world.grantPermission();
  std::optional<UNNotificationPresentationOptions> chosen;
  UNNotification notification{{"n-1", UNNotificationContent::fromRemotePayload(kForegroundPayload), std::nullopt}, {}};
  world.center().deliver(notification, [&chosen](UNUserNotificationCenter::Delivery delivery) { chosen = delivery.options; });
  world.dispatch().drain();

  ASSERT_TRUE(chosen) << param.name;
  EXPECT_EQ(*chosen, param.options) << param.name;
  const auto events = world.takeEvents();
  ASSERT_EQ(names(events), std::vector<std::string>{"zol_messaging_message_received"}) << param.name;
  EXPECT_EQ(events[0].body["messageId"], "m-1");
  EXPECT_EQ(events[0].body["data"], (Value{{"k", "v"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Options, ForegroundPresentationTest,
    ::testing::Values(PresentationCase{"absent", nullptr, UNNotificationPresentationOptions::None},
                      PresentationCase{"alert, banner, sound", Value::array({"alert", "banner", "sound"}),
                                       UNNotificationPresentationOptions::Banner | UNNotificationPresentationOptions::Sound}));

TEST(ForegroundPresentation, ChecksThatABackgroundMessageShownInTheForegroundIsNotAlsoAnEvent) {
  PushWorld world;
  world.grantPermission();
  Value payload = kForegroundPayload;
  payload["aps"]["content-available"] = 1;
  world.center().deliver({{"n-2", UNNotificationContent::fromRemotePayload(payload), std::nullopt}, {}}, [](auto) {});
  EXPECT_TRUE(world.takeEvents().empty());
}

TEST(RemoteNotification, ChecksThatWhileActiveTheScriptHearsItAndTheSystemHearsNoDataOnceAllAnswered) {
  PushWorld world;
  world.configure();
  world.takeEvents();
  ASSERT_TRUE(world.observer().clientHooks()) << "the client's interceptor must be installed with the relay on";
  auto results = world.deliver(kBackgroundPayload);
  EXPECT_EQ(*results, std::vector<Fetch>{Fetch::NoData});
  const auto events = world.takeEvents();
  ASSERT_EQ(names(events), std::vector<std::string>{"zol_messaging_message_received"});
  EXPECT_EQ(events[0].body["data"], (Value{{"score", "7"}}));
}

TEST(RemoteNotification, ChecksThatAPayloadOfAnotherSenderStillGetsTheSystemAnAnswer) {
  PushWorld world;
  auto results = world.deliver(Value{{"aps", {{"content-available", 1}}}});
  EXPECT_EQ(*results, std::vector<Fetch>{Fetch::NoData});
  EXPECT_TRUE(world.takeEvents().empty());
}

TEST(BackgroundMessage, ChecksThatTheSystemHearsNewDataAfter25SecondsWhateverTheScriptDoes) {
  PushWorld world;
  world.configure();
  world.application().moveToState(UIApplicationState::Background);
  auto results = world.deliver(kBackgroundPayload);
  world.call("finishBackgroundWork");
  world.dispatch().advance(seconds(24));
  EXPECT_TRUE(results->empty()) << "finishing early must not shorten the allowance";
  EXPECT_EQ(world.application().runningBackgroundTasks().size(), 1u);
  world.dispatch().advance(seconds(1));
  EXPECT_EQ(*results, std::vector<Fetch>{Fetch::NewData});
  EXPECT_TRUE(world.application().runningBackgroundTasks().empty());
}

TEST(BackgroundMessage, ChecksThatTwoMessagesWithinTheAllowanceEachGetTheirAnswer) {
  PushWorld world;
  world.application().moveToState(UIApplicationState::Background);
  auto first = world.deliver(kBackgroundPayload);
  world.dispatch().advance(seconds(5));
  Value second = kBackgroundPayload;
  second["gcm.message_id"] = "m-3";
  auto later = world.deliver(second);
  world.dispatch().advance(seconds(20));
  EXPECT_EQ(*first, std::vector<Fetch>{Fetch::NewData});
  world.dispatch().advance(seconds(5));
  EXPECT_EQ(*later, std::vector<Fetch>{Fetch::NewData});
}

TEST(BackgroundMessage, ChecksThatTheEventWaitsUpTo25SecondsForTheBackgroundHandler) {
  struct Case {
    const char* name;
    std::optional<seconds> announceAfter;  // none: never announced
    bool delivered;
  };
  for (const Case& c : {Case{"announced before", seconds(0), true}, Case{"announced within", seconds(24), true},
                        Case{"never announced", std::nullopt, false}}) {
    PushWorld world;
    world.application().moveToState(UIApplicationState::Background);
    if (c.announceAfter && *c.announceAfter == seconds(0)) world.call("announceBackgroundHandler");
    world.deliver(kBackgroundPayload);
    if (c.announceAfter && *c.announceAfter > seconds(0)) {
      world.dispatch().advance(*c.announceAfter);
      EXPECT_TRUE(world.takeEvents().empty()) << c.name;
      world.call("announceBackgroundHandler");
    }
    world.dispatch().advance(seconds(30));
    const auto events = world.takeEvents();
    if (c.delivered) {
      ASSERT_EQ(names(events), std::vector<std::string>{"zol_messaging_message_received_background"}) << c.name;
      EXPECT_EQ(events[0].body["messageId"], "m-2");
    } else {
      EXPECT_TRUE(events.empty()) << c.name;
    }
    // A late announcement does not bring a given-up message back.
    world.call("announceBackgroundHandler");
    EXPECT_TRUE(world.takeEvents().empty()) << c.name;
  }
}

TEST(OpenedNotification, ChecksThatTheLastOfTwoOpenedNotificationsIsReadOnce) {
  PushWorld world;
  for (const char* id : {"first", "second"}) {
    Value payload{{"gcm.message_id", id}, {"aps", {{"alert", "Open me"}}}};
    world.center().respond({{id, UNNotificationContent::fromRemotePayload(payload), std::nullopt}, {}},
                           std::string(UNNotificationDefaultActionIdentifier));
  }
  const auto events = world.takeEvents();
  EXPECT_EQ(names(events), (std::vector<std::string>{"zol_messaging_notification_opened", "zol_messaging_notification_opened"}));
  auto opening = world.call("readOpeningNotification");
  ASSERT_TRUE(opening.resolved);
  EXPECT_EQ((*opening.resolved)["messageId"], "second");
  EXPECT_EQ(world.call("readOpeningNotification").resolved, Value(nullptr));
}

TEST(OpenedNotification, ChecksThatOpeningSettingsIsAnEventAndAFlagReadOnce) {
  PushWorld world;
  EXPECT_TRUE(world.center().openSettings(std::nullopt));
  const auto events = world.takeEvents();
  ASSERT_EQ(names(events), std::vector<std::string>{"zol_messaging_settings_for_notification_opened"});
  EXPECT_EQ(events[0].body, (Value{{"data", Value::object()}}));
  EXPECT_EQ(world.call("readSettingsOpened").resolved, Value(true));
  EXPECT_EQ(world.call("readSettingsOpened").resolved, Value(false));
}

TEST(OpenedNotification, ChecksThatTheDelegateSetBeforeLaunchStillGetsTheTap) {
  PushWorld world;
  auto previous = std::make_shared<FakeNotificationCenterDelegate>();
  // A fresh handler over `previous`, as when the application set its delegate first.
  NotificationCenterHandler handler(world.layer().events(), UNNotificationPresentationOptions::None, previous);
  bool completed = false;
  UNNotificationResponse response{{{"x", UNNotificationContent::fromRemotePayload(Value{{"gcm.message_id", "p"}}), std::nullopt}, {}}};
  handler.didReceiveNotificationResponse(world.center(), response, [&completed] { completed = true; });
  EXPECT_EQ(previous->responses.size(), 1u);
  EXPECT_TRUE(completed);
  handler.openSettingsForNotification(world.center(), std::nullopt);
  EXPECT_EQ(previous->settingsOpened.size(), 1u);
  EXPECT_FALSE(handler.takeSettingsOpened()) << "settings the previous delegate took are not the messaging layer's";
}

TEST(RegisterDevice, ChecksEachWayTheSystemAnswersARegistration) {
  struct Case {
    const char* name;
    std::optional<ApnsAnswer> answer;  // none: already registered at launch
    seconds wait;
    std::optional<Value> resolved;
    std::string code;
  };
  const std::vector<Case> cases{
      {"already registered", std::nullopt, seconds(0), Value(true), ""},
      {"a token", ApnsAnswer::withToken(std::string("\x01\xab", 2)), seconds(0), Value(true), ""},
      {"a failure", ApnsAnswer::withFailure("no entitlement"), seconds(0), std::nullopt, "unknown"},
      {"silence", ApnsAnswer::silence(), seconds(10), std::nullopt, "unknown-error"}};
  for (const auto& c : cases) {
    PushWorld::Options options;
    if (c.answer) options.jsonConfiguration = Value{{"messaging_ios_auto_register_for_remote_messages", false}};
    PushWorld world(options);
    if (c.answer) world.test().environment().apns->setNextAnswer(*c.answer);
    auto outcome = world.start("registerDevice");
    world.dispatch().advance(c.wait - seconds(1) > seconds(0) ? c.wait - seconds(1) : seconds(0));
    if (c.wait > seconds(0)) {
      EXPECT_FALSE(outcome->settled) << c.name;
      world.dispatch().advance(seconds(1));
    }
    ASSERT_TRUE(outcome->settled) << c.name;
    EXPECT_EQ(outcome->resolved, c.resolved) << c.name;
    EXPECT_EQ(outcome->code, c.code) << c.name << ": " << outcome->message;
  }
}

TEST(RegisterDevice, ChecksThatTwoWaitingCallsAreBothSettled) {
  PushWorld::Options options;
  options.jsonConfiguration = Value{{"messaging_ios_auto_register_for_remote_messages", false}};
  PushWorld world(options);
  auto& apns = *world.test().environment().apns;
  apns.setNextAnswer(ApnsAnswer::silence());
  auto first = world.start("registerDevice");
  world.dispatch().advance(seconds(5));
  apns.setNextAnswer(ApnsAnswer::silence());
  auto second = world.start("registerDevice");
  world.dispatch().advance(seconds(5));
  EXPECT_EQ(first->code, "unknown-error");
  EXPECT_FALSE(second->settled);
  world.dispatch().advance(seconds(5));
  EXPECT_EQ(second->code, "unknown-error");

  // A token that comes at last settles every call still waiting, each once.
  auto third = world.start("registerDevice");
  auto fourth = world.start("registerDevice");
  EXPECT_EQ(third->resolved, Value(true));
  EXPECT_EQ(fourth->resolved, Value(true));
}

TEST(RelaySwitchedOff, ChecksThatRemoteNotificationsStillArriveButTokensReachNoOne) {
  PushWorld::Options options;
  options.info = Value{{"FirebaseAppDelegateProxyEnabled", false}};
  options.jsonConfiguration = Value{{"messaging_ios_auto_register_for_remote_messages", false}};
  PushWorld world(options);
  EXPECT_FALSE(world.application().delegateRelay().isInstalled());
  world.configure();
  world.takeEvents();
  EXPECT_FALSE(world.observer().clientHooks());

  auto results = world.deliver(kBackgroundPayload);
  EXPECT_EQ(*results, std::vector<Fetch>{Fetch::NoData});
  EXPECT_EQ(names(world.takeEvents()), std::vector<std::string>{"zol_messaging_message_received"});

  auto registration = world.start("registerDevice");
  world.dispatch().advance(seconds(10));
  EXPECT_EQ(registration->code, "unknown-error") << "the token callback reaches no one";
  EXPECT_EQ(world.call("readPushToken").resolved, Value(nullptr)) << "registered, yet no token was handed on";
}

TEST(TimeBoundMessage, ChecksThatItIsScheduledAsALocalNotification) {
  PushWorld world;
  world.configure();
  world.grantPermission();
  const Date now = world.dispatch().clock()->wallNow();
  const auto& calendar = world.center().calendar();
  auto text = [&calendar](Date date) {
    auto c = calendar.components(date);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", *c.year, *c.month, *c.day, *c.hour, *c.minute,
                  *c.second);
    return std::string(buffer);
  };
  struct Case {
    const char* id;
    Value window;
    std::optional<Date> fires;
  };
  const std::vector<Case> cases{
      {"ahead", Value{{"google.c.cm.lt_start", text(now + seconds(3600))}}, now + seconds(3600)},
      {"running", Value{{"google.c.cm.lt_start", text(now - seconds(60))}, {"google.c.cm.lt_end", text(now + seconds(60))}},
       now + seconds(10)},
      {"open-ended", Value{{"google.c.cm.lt_start", text(now - seconds(60))}}, std::nullopt}};
  for (const auto& c : cases) {
    Value payload = c.window;
    payload["gcm.message_id"] = c.id;
    payload["gcm.notification.title"] = "Offer";
    world.deliver(payload);
  }
  auto pending = world.center().pendingRequests();
  std::map<std::string, Date> fires;
  for (const auto& request : pending) fires[request.identifier] = *world.center().nextTriggerDate(request.identifier);
  for (const auto& c : cases) {
    EXPECT_EQ(fires.contains(c.id), c.fires.has_value()) << c.id;
    if (c.fires && fires.contains(c.id)) {
      EXPECT_EQ(std::chrono::floor<seconds>(fires[c.id]), std::chrono::floor<seconds>(*c.fires)) << c.id;
    }
  }
}

TEST(DuplicateMessages, ChecksThatARepeatedBackgroundMessageIsHandledOnceEvenAcrossRuns) {
  PushWorld world;
  world.configure();
  Value payload = kBackgroundPayload;
  payload["gcm.app_link"] = "https://example.com/offer";
  world.deliver(payload);
  world.deliver(payload);
  world.dispatch().drain();
  EXPECT_EQ(world.delegate().own.activities.size(), 0u) << "the delegate does not handle user activities";

  // The memory lives in the container: a new handler over the same file still knows it.
  auto memory = std::make_shared<BackgroundMessageMemory>(
      world.test().container().directory(SearchPathDirectory::ApplicationSupport) / "com.zol.messaging" /
      "background-messages.json");
  const Date now = world.dispatch().clock()->wallNow();
  EXPECT_TRUE(memory->rememberUnlessKnown("m-2", now, now + seconds(60)));
  EXPECT_FALSE(memory->rememberUnlessKnown("m-new", now, now + seconds(60)));
  EXPECT_FALSE(memory->rememberUnlessKnown("m-2", now + seconds(2419201), now + seconds(2419261)))
      << "forgotten once its time to live is over";
}

TEST(DuplicateMessages, ChecksThatAnAppLinkIsOfferedOnceAsAWebActivity) {
  PushWorld::Options options;
  options.delegateImplements = {AppDelegateCallback::ContinueUserActivity};
  PushWorld world(options);
  world.configure();
  Value payload = kBackgroundPayload;
  payload["gcm.app_link"] = "https://example.com/offer";
  world.deliver(payload);
  world.deliver(payload);
  world.dispatch().drain();
  ASSERT_EQ(world.delegate().own.activities.size(), 1u);
  EXPECT_EQ(world.delegate().own.activities[0].activityType, NSUserActivityTypeBrowsingWeb);
  EXPECT_EQ(world.delegate().own.activities[0].webpageURL, "https://example.com/offer");
}

TEST(BeforeConfigureApp, ChecksThatOperationsWaitingForTheClientRejectAtOnce) {
  PushWorld world;
  for (const auto& [operation, arguments] :
       std::vector<std::pair<std::string, ValueList>>{{"fetchMessagingToken", {"[DEFAULT]", kSenderId}},
                                                      {"removeMessagingToken", {"[DEFAULT]", kSenderId}},
                                                      {"joinTopic", {"news"}},
                                                      {"leaveTopic", {"news"}}}) {
    auto outcome = world.call(operation, arguments);
    EXPECT_EQ(outcome.code, "no-default-app") << operation;
    EXPECT_NE(outcome.message.find("configureApp"), std::string::npos) << operation;
  }
  EXPECT_EQ(world.call("setAutoRegistration", {true}).resolved, Value(nullptr));
  EXPECT_EQ(world.call("writePushToken", {"01ab", "prod"}).resolved, Value(nullptr));
}

TEST(Tokens, ChecksThatTheApnsTokenFromLaunchReachesTheClientConfiguredLater) {
  PushWorld world;
  world.test().environment().apns->setNextAnswer(ApnsAnswer::withToken(std::string("\x0a\xff", 2)));
  world.application().registerForRemoteNotifications();
  world.dispatch().drain();
  world.configure();
  EXPECT_EQ(world.call("readPushToken").resolved, Value("0AFF"));
  auto token = world.call("fetchMessagingToken", {"[DEFAULT]", kSenderId});
  ASSERT_TRUE(token.resolved) << token.code << " " << token.message;
  EXPECT_EQ(token.resolved->get<std::string>(), world.messaging().lastToken());
  const auto events = world.takeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "zol_messaging_token_refresh");
  EXPECT_EQ(events.back().body, (Value{{"token", world.messaging().lastToken()}}));
  EXPECT_EQ(world.call("joinTopic", {"news"}).resolved, Value(nullptr));
  EXPECT_EQ(world.call("joinTopic", {"bad topic"}).code, "unknown");
}

TEST(Tokens, ChecksThatATokenNeedsTheDeviceRegistered) {
  PushWorld::Options options;
  options.jsonConfiguration = Value{{"messaging_ios_auto_register_for_remote_messages", false}};
  PushWorld world(options);
  world.configure();
  EXPECT_EQ(world.call("fetchMessagingToken", {"[DEFAULT]", kSenderId}).code, "unregistered");
  EXPECT_EQ(world.call("readPushToken").code, "unregistered");
}

TEST(Permission, ChecksThatAskingWaitsForThePersonThenRegisters) {
  PushWorld::Options options;
  options.jsonConfiguration = Value{{"messaging_ios_auto_register_for_remote_messages", false}};
  PushWorld world(options);
  EXPECT_EQ(world.call("readNotificationPermission").resolved, Value(-1));
  auto asked = world.start("askNotificationPermission", {Value{{"alert", true}, {"badge", false}}});
  EXPECT_FALSE(asked->settled);
  ASSERT_EQ(world.center().showingAuthorizationPrompt(), UNAuthorizationOptions::Alert);
  ASSERT_TRUE(world.center().answerAuthorizationRequest(true));
  world.dispatch().drain();
  EXPECT_EQ(asked->resolved, Value(1));
  EXPECT_TRUE(world.application().isRegisteredForRemoteNotifications());
}

TEST(Launch, ChecksTheLaunchedInBackgroundFlag) {
  const Value launch{{std::string(kUIApplicationLaunchOptionsRemoteNotificationKey), kBackgroundPayload}};
  struct Case {
    const char* name;
    std::optional<Value> options;
    UIApplicationState state;
    bool inBackground;
  };
  for (const Case& c : {Case{"woken by a push", launch, UIApplicationState::Background, true},
                        Case{"tapped open", launch, UIApplicationState::Inactive, false},
                        Case{"plain launch", std::nullopt, UIApplicationState::Background, false}}) {
    PushWorld::Options options;
    options.launchOptions = c.options;
    options.launchState = c.state;
    PushWorld world(options);
    EXPECT_EQ(world.call("readLaunchedInBackground").resolved, Value(c.inBackground)) << c.name;
    world.application().moveToState(UIApplicationState::Active);
    EXPECT_EQ(world.call("readLaunchedInBackground").resolved, Value(false)) << c.name;
  }
}

}  // namespace
}  // namespace zol::messaging::testing
