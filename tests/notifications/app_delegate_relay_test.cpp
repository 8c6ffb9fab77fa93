// The application-delegate relay and remote-notification registration: interceptors
// see the delegate's callbacks before the delegate, the system hears one combined
// fetch result, the Info.plist switch leaves the delegate alone, and APNs answers
// registration as the device is told to.

#include <gtest/gtest.h>

#include "platform/testing/fake_notification_delegates.h"
#include "platform/testing/test_environment.h"
#include "platform/user_notifications.h"

namespace zol {
namespace {

using std::chrono::seconds;
using Journal = FakeAppDelegateCallbacks::Journal;
constexpr auto kRemote = AppDelegateCallback::DidReceiveRemoteNotification;

// With this set the delegate has no callbacks of its own, so whatever responds comes from the
// relay or from an added handler.
const std::set<AppDelegateCallback> kNone;
const std::set<AppDelegateCallback> kRemoteOnly{kRemote};
const std::set<AppDelegateCallback> kRegistrationAndRemote{AppDelegateCallback::DidRegisterForRemoteNotifications,
                                                           AppDelegateCallback::DidFailToRegisterForRemoteNotifications,
                                                           kRemote};

// Wires an application to a fake delegate and to interceptors that all write into one journal,
// which makes the order of calls between them visible. A test registers interceptors, calls
// install on the relay, delivers or registers, and then drains the dispatcher, since results for
// the system arrive through the main queue.
class RelayFixture {
 public:
  explicit RelayFixture(std::set<AppDelegateCallback> delegateImplements = kNone, Value info = Value::object())
      : env_(TestEnvironment::Options{std::move(info), {}}),
        journal_(std::make_shared<Journal>()),
        delegate_(std::make_shared<FakeNotificationAppDelegate>(journal_, std::move(delegateImplements))),
        application_(env_.environment(), delegate_) {}

  // The caller must keep the returned pointer for as long as the interceptor should hear anything,
  // because nothing else here owns it. With no answer given, the fake holds the completion in
  // heldFetches and the test calls it later.
  [[nodiscard]] std::shared_ptr<FakeAppDelegateCallbacks> addInterceptor(const std::string& name,
                                                           std::optional<UIBackgroundFetchResult> answer,
                                                           std::set<AppDelegateCallback> implements = kRemoteOnly) {
    auto interceptor = std::make_shared<FakeAppDelegateCallbacks>(name, journal_, std::move(implements));
    interceptor->fetchAnswer = answer;
    application_.delegateRelay().registerInterceptor(interceptor);
    return interceptor;
  }

  // Delivers a remote notification; the system's answers land in `results`.
  void deliver(std::vector<UIBackgroundFetchResult>& results) {
    // The completion captures the vector by reference and may run only at a later drain, so the
    // vector has to outlive that drain.
    application_.deliverRemoteNotification(Value{{"gcm.message_id", "1"}},
                                           [&results](UIBackgroundFetchResult result) { results.push_back(result); });
  }

  // Members are built in this order and destroyed in reverse: the environment and the journal must
  // exist before the delegate and the application that use them.
  TestEnvironment env_;
  std::shared_ptr<Journal> journal_;
  std::shared_ptr<FakeNotificationAppDelegate> delegate_;
  UIApplication application_;
};

// One row gives the answers of the interceptors and the delegate, and the single result that must
// come out of them.
struct CombinedFetchCase {
  const char* name;
  std::vector<UIBackgroundFetchResult> interceptorAnswers;
  std::optional<UIBackgroundFetchResult> delegateAnswer;  // none: the delegate has no such callback
  UIBackgroundFetchResult systemHears;
};

class CombinedFetchTest : public ::testing::TestWithParam<CombinedFetchCase> {};

TEST_P(CombinedFetchTest, ChecksThatTheSystemHearsOneResultOnTheMainQueueOnceEveryoneAnswered) {
  const auto& param = GetParam();
  // A delegate without an answer must not implement the callback either. If it did, it would count
  // as a participant and the relay would wait for it.
  RelayFixture fixture(param.delegateAnswer ? kRemoteOnly : kNone);
  fixture.delegate_->own.fetchAnswer = param.delegateAnswer;
  // The relay holds interceptors weakly: the test keeps them.
  std::vector<std::shared_ptr<FakeAppDelegateCallbacks>> interceptors;
  for (std::size_t i = 0; i < param.interceptorAnswers.size(); ++i) {
    interceptors.push_back(fixture.addInterceptor("interceptor" + std::to_string(i), param.interceptorAnswers[i]));
  }
  ASSERT_TRUE(fixture.application_.delegateRelay().install());

  std::vector<UIBackgroundFetchResult> results;
  fixture.deliver(results);
  EXPECT_TRUE(results.empty()) << "the system's completion must come from the main queue";
  // The answers are already in at this point. Draining runs the main queue, where the one combined
  // result is handed over.
  fixture.env_.dispatch().drain();
  EXPECT_EQ(results, std::vector<UIBackgroundFetchResult>{param.systemHears});
  // The delegate's own implementation comes after every interceptor.
  if (param.delegateAnswer) {
    EXPECT_EQ(fixture.journal_->back(), "delegate:remote");
  }
}

using R = UIBackgroundFetchResult;
// NewData from any participant wins, NoData comes next, and Failed is reported only when no one
// did better: Failed with NoData gives NoData. With no participant at all the result is Failed as
// well.
INSTANTIATE_TEST_SUITE_P(
    Answers, CombinedFetchTest,
    ::testing::Values(CombinedFetchCase{"ClientNoDataDelegateNoData", {R::NoData}, R::NoData, R::NoData},
                      CombinedFetchCase{"AnyNewDataWins", {R::Failed, R::NewData}, std::nullopt, R::NewData},
                      CombinedFetchCase{"DelegateNewData", {R::NoData}, R::NewData, R::NewData},
                      CombinedFetchCase{"AllFailed", {R::Failed, R::Failed}, R::Failed, R::Failed},
                      CombinedFetchCase{"OneFailedOneNoData", {R::Failed}, R::NoData, R::NoData},
                      CombinedFetchCase{"NobodyTakesIt", {}, std::nullopt, R::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppDelegateRelayTest, ChecksThatTheSystemWaitsForTheLastAnswerAndIgnoresASecondOne) {
  RelayFixture fixture(kRemoteOnly);
  // Clearing the answer makes the delegate hold its completion, so both participants are pending
  // after the delivery.
  fixture.delegate_->own.fetchAnswer.reset();
  auto slow = fixture.addInterceptor("slow", std::nullopt);
  fixture.application_.delegateRelay().install();
  std::vector<UIBackgroundFetchResult> results;
  fixture.deliver(results);
  fixture.env_.dispatch().drain();

  ASSERT_EQ(slow->heldFetches.size(), 1u);
  // The same participant answers twice. If the repeat counted, two answers for two participants
  // would complete the fetch while the delegate is still pending.
  slow->heldFetches[0](R::NewData);
  slow->heldFetches[0](R::NewData);
  fixture.env_.dispatch().drain();
  EXPECT_TRUE(results.empty()) << "the delegate has not answered yet";

  // The last open answer releases the result. NewData from the interceptor and NoData from the
  // delegate combine to NewData.
  fixture.delegate_->own.heldFetches[0](R::NoData);
  fixture.env_.dispatch().drain();
  EXPECT_EQ(results, std::vector<R>{R::NewData});
}

TEST(AppDelegateRelayTest, ChecksThatAnInterceptorThatWentAwayIsDroppedAndOthersStillHear) {
  RelayFixture fixture;
  auto kept = fixture.addInterceptor("kept", R::NoData);
  auto gone = fixture.addInterceptor("gone", R::NewData);
  fixture.application_.delegateRelay().install();
  // This drops the last owner after registration and install, so the relay finds an expired entry
  // at delivery. Its NewData must not affect the result, which is NoData from the one that is
  // left.
  gone.reset();
  std::vector<UIBackgroundFetchResult> results;
  fixture.deliver(results);
  fixture.env_.dispatch().drain();
  EXPECT_EQ(*fixture.journal_, Journal{"kept:remote"});
  EXPECT_EQ(results, std::vector<R>{R::NoData});
  EXPECT_EQ(fixture.application_.delegateRelay().interceptorCount(), 1u);
}

// Pairs an Info.plist content with whether the relay may install under it.
struct SwitchCase {
  const char* name;
  Value info;
  bool enabled;
};

class RelaySwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// A boolean false and the number 0 both switch the relay off, while the text "NO" does not,
// because only numeric values are considered. Either of the two keys is enough to do it.
TEST_P(RelaySwitchTest, ChecksThatOnlyANumberWithTheValueFalseSwitchesTheRelayOff) {
  RelayFixture fixture(kNone, GetParam().info);
  // The delegate implements nothing and no interceptor is registered, so a delegate that responds
  // to the callback can only owe that to the install.
  EXPECT_EQ(fixture.application_.delegateRelay().install(), GetParam().enabled);
  EXPECT_EQ(fixture.application_.delegateResponds(kRemote), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    InfoKeys, RelaySwitchTest,
    ::testing::Values(SwitchCase{"Absent", Value::object(), true},
                      SwitchCase{"BooleanFalse", Value{{"FirebaseAppDelegateProxyEnabled", false}}, false},
                      SwitchCase{"NumberZero", Value{{"FirebaseAppDelegateProxyEnabled", 0}}, false},
                      SwitchCase{"BooleanTrue", Value{{"FirebaseAppDelegateProxyEnabled", true}}, true},
                      SwitchCase{"TextNo", Value{{"FirebaseAppDelegateProxyEnabled", "NO"}}, true},
                      SwitchCase{"RelayKeyFalse", Value{{"ZOLAppDelegateRelayEnabled", false}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppDelegateRelayTest, ChecksThatWithTheRelayOffOnlyAHandlerAddedToTheDelegateClassHearsRemoteNotifications) {
  RelayFixture fixture(kNone, Value{{"FirebaseAppDelegateProxyEnabled", false}});
  // It listens for registration and remote notifications and would answer NewData, so any leak
  // through the disabled relay would show up in the journal or in the result.
  auto interceptor = fixture.addInterceptor("interceptor", R::NewData, kRegistrationAndRemote);
  EXPECT_FALSE(fixture.application_.delegateRelay().install());
  auto added = std::make_shared<FakeAppDelegateCallbacks>("added", fixture.journal_);
  // Adding works only while the delegate class lacks the callback; it never replaces an existing
  // one, hence the refusal of the second call.
  EXPECT_TRUE(fixture.application_.delegateClass().addCallback(kRemote, added));
  EXPECT_FALSE(fixture.application_.delegateClass().addCallback(kRemote, added)) << "it has one now";

  std::vector<UIBackgroundFetchResult> results;
  fixture.deliver(results);
  // Neither the delegate nor the added handler takes registration callbacks, and the interceptor
  // that does is cut off, so the token has no receiver.
  fixture.application_.registerForRemoteNotifications();
  fixture.env_.dispatch().drain();
  EXPECT_EQ(*fixture.journal_, Journal{"added:remote"}) << "the token reached no one, as on the phone";
  EXPECT_EQ(results, std::vector<R>{R::NoData});
}

TEST(RemoteRegistrationTest, ChecksThatTheDefaultTokenIsTheDevicesOwnAndStaysTheSameNextRun) {
  RelayFixture fixture(kRegistrationAndRemote);
  auto interceptor = fixture.addInterceptor("client", R::NoData, kRegistrationAndRemote);
  fixture.application_.delegateRelay().install();
  EXPECT_FALSE(fixture.application_.isRegisteredForRemoteNotifications());
  fixture.application_.registerForRemoteNotifications();
  fixture.env_.dispatch().drain();

  ASSERT_EQ(fixture.delegate_->own.tokens.size(), 1u);
  const std::string token = fixture.delegate_->own.tokens[0];
  // Tokens are raw bytes held in a string, not hexadecimal text, so this is a length of 32 bytes.
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(interceptor->tokens, std::vector<std::string>{token});
  // The interceptor comes before the delegate for tokens too, and both receive the same one.
  EXPECT_EQ(*fixture.journal_, (Journal{"client:token", "delegate:token"}));
  EXPECT_TRUE(fixture.application_.isRegisteredForRemoteNotifications());

  // The next run of the application on the same device.
  auto store = NotificationStateStore::create(fixture.env_.deviceDataDirectory(), std::string(kTestBundleIdentifier));
  // This connection is built on a newly created store over the same device directory and bundle
  // identifier, so its registration and token come from what the first run saved.
  ApnsConnection nextRun(store, fixture.env_.dispatch().mainQueue());
  EXPECT_TRUE(nextRun.isRegistered());
  EXPECT_EQ(nextRun.deviceToken(), token);
  // Unregistering must reach the saved state as well. It is therefore checked through yet another
  // new store and not through the application.
  fixture.application_.unregisterForRemoteNotifications();
  auto afterUnregistering =
      NotificationStateStore::create(fixture.env_.deviceDataDirectory(), std::string(kTestBundleIdentifier));
  EXPECT_FALSE(ApnsConnection(afterUnregistering, fixture.env_.dispatch().mainQueue()).isRegistered());
}

TEST(RemoteRegistrationTest, ChecksThatTheDeviceControlledAnswerIsUsedOnceThenTheDefaultReturns) {
  RelayFixture fixture(kRegistrationAndRemote);
  auto& apns = *fixture.env_.environment().apns;
  auto& application = fixture.application_;

  // A set answer applies to the next registration only; later ones fall back to the default token
  // unless another answer is set.
  apns.setNextAnswer(ApnsAnswer::withFailure("no valid aps-environment"));
  application.registerForRemoteNotifications();
  fixture.env_.dispatch().drain();
  ASSERT_EQ(fixture.delegate_->own.failures.size(), 1u);
  EXPECT_EQ(fixture.delegate_->own.failures[0].message, "no valid aps-environment");
  EXPECT_EQ(fixture.delegate_->own.failures[0].domain, kApnsErrorDomain);
  EXPECT_FALSE(application.isRegisteredForRemoteNotifications());

  apns.setNextAnswer(ApnsAnswer::silence());
  application.registerForRemoteNotifications();
  // Time is advanced by a minute instead of just draining, so that a delayed answer would be
  // noticed as well.
  fixture.env_.dispatch().advance(seconds(60));
  EXPECT_EQ(*fixture.journal_, Journal{"delegate:failure"}) << "a silent APNs answers nothing";

  apns.setNextAnswer(ApnsAnswer::withToken(std::string("\x0a\xff", 2)));
  // Two registrations follow a single set answer: the first gets the two bytes, the second the
  // device's own token.
  application.registerForRemoteNotifications();
  application.registerForRemoteNotifications();
  fixture.env_.dispatch().drain();
  ASSERT_EQ(fixture.delegate_->own.tokens.size(), 2u);
  EXPECT_EQ(fixture.delegate_->own.tokens[0], std::string("\x0a\xff", 2));
  EXPECT_EQ(fixture.delegate_->own.tokens[1], apns.deviceToken());
}

TEST(BackgroundTaskTest, ChecksThatOnlyATaskStillRunningInTheBackgroundRunsOutOfTime) {
  RelayFixture fixture;
  auto& application = fixture.application_;
  application.moveToState(UIApplicationState::Background);
  // Each handler adds a different amount (1, 100 or 10), so the sum tells which of them ran.
  int expired = 0;
  auto running = application.beginBackgroundTask("running", [&] { ++expired; });
  auto ended = application.beginBackgroundTask("ended", [&] { expired += 100; });
  application.endBackgroundTask(ended);
  // Ending the invalid identifier must leave the other tasks alone; "running" is still listed
  // afterwards.
  application.endBackgroundTask(UIBackgroundTaskInvalid);
  EXPECT_EQ(application.runningBackgroundTasks(), std::vector<std::string>{"running"});
  // Stops one second short of the allowance. The next advance completes it exactly, which pins
  // expiry to that moment.
  fixture.env_.dispatch().advance(UIApplication::kBackgroundTaskAllowance - seconds(1));
  EXPECT_EQ(expired, 0);
  fixture.env_.dispatch().advance(seconds(1));
  EXPECT_EQ(expired, 1);
  application.endBackgroundTask(running);

  application.moveToState(UIApplicationState::Active);
  // The same allowance passes while the application is active, so the sum stays at 1 and this
  // handler never adds its 10.
  application.beginBackgroundTask("foreground", [&] { expired += 10; });
  fixture.env_.dispatch().advance(UIApplication::kBackgroundTaskAllowance);
  EXPECT_EQ(expired, 1);
}

}  // namespace
}  // namespace zol
