// The device's notification centre: the permission prompt waits for the person and is
// kept by the device; local requests fire on the platform clock; the delegate decides
// what shows in the foreground; responses and settings reach it.

#include <gtest/gtest.h>

#include "platform/testing/fake_notification_delegates.h"
#include "platform/testing/test_environment.h"
#include "platform/user_notifications.h"

namespace zol {
namespace {

using std::chrono::seconds;
using Callback = UNUserNotificationCenterDelegate::Callback;

// Drives the centre directly, without an application or commands. Time and queued callbacks move
// only when a test advances or drains the dispatch, so the helpers drain before they return.
class UserNotificationCenterTest : public ::testing::Test {
 protected:
  UNUserNotificationCenter& center() { return *env_.environment().userNotificationCenter; }
  ManualDispatch& dispatch() { return env_.dispatch(); }

  struct AuthorizationAnswer {
    bool granted = false;
    std::optional<Error> error;
  };
  // The result is empty while the request waits for the person and is filled when the callback
  // runs. It is shared with the callback because the answer may come long after this helper has
  // returned.
  std::shared_ptr<std::optional<AuthorizationAnswer>> request(UNAuthorizationOptions options) {
    auto answer = std::make_shared<std::optional<AuthorizationAnswer>>();
    center().requestAuthorization(options, [answer](bool granted, std::optional<Error> error) {
      *answer = AuthorizationAnswer{granted, std::move(error)};
    });
    // An answer that needs no prompt has arrived after this drain; a request that needs one is
    // still empty.
    dispatch().drain();
    return answer;
  }
  // Asks before it answers, as an answer without a waiting request is refused. The second drain
  // delivers the answer to the request.
  void authorize() {
    request(UNAuthorizationOptions::Alert);
    ASSERT_TRUE(center().answerAuthorizationRequest(true));
    dispatch().drain();
  }
  // A calendar request for the whole date `delay` from now.
  std::optional<Error> add(const std::string& identifier, Duration delay, bool repeats = false,
                           std::optional<DateComponents> components = std::nullopt) {
    // The clock's time plus the delay is split into full date components, so the trigger matches a
    // single moment. When a test passes its own components they are used instead and the delay has
    // no effect.
    auto when = center().calendar().components(dispatch().clock()->wallNow() + delay);
    UNNotificationRequest request{identifier, {}, UNNotificationTrigger::calendar(components.value_or(when), repeats)};
    request.content.title = "Title of " + identifier;
    // The outer optional tells whether the completion ran, the inner one whether it brought an
    // error. Captured by reference, it relies on the completion running within the drain below.
    std::optional<std::optional<Error>> result;
    center().addNotificationRequest(std::move(request), [&](std::optional<Error> error) { result = std::move(error); });
    dispatch().drain();
    EXPECT_TRUE(result.has_value()) << "the add completion was not called";
    // Returns no value when the request was accepted, so callers check success with ASSERT_FALSE.
    // A completion that never ran also gives no value, but the check above has then failed the
    // test.
    return result.value_or(std::nullopt);
  }
  std::vector<std::string> deliveredIdentifiers() {
    std::vector<std::string> identifiers;
    for (const auto& notification : center().deliveredNotifications()) {
      identifiers.push_back(notification.request.identifier);
    }
    return identifiers;
  }

  TestEnvironment env_;
};

TEST_F(UserNotificationCenterTest, ChecksThatThePermissionRequestWaitsForThePersonAndIsThenAnsweredAtOnce) {
  EXPECT_EQ(center().notificationSettings().authorizationStatus, UNAuthorizationStatus::NotDetermined);
  auto first = request(UNAuthorizationOptions::Alert | UNAuthorizationOptions::Badge);
  auto second = request(UNAuthorizationOptions::Sound);
  EXPECT_FALSE(first->has_value());
  // The prompt keeps the options of the first request; the second one joins the wait without
  // changing or reopening it.
  EXPECT_EQ(center().showingAuthorizationPrompt(), UNAuthorizationOptions::Alert | UNAuthorizationOptions::Badge);

  ASSERT_EQ(center().answerAuthorizationRequest(true).value(), UNAuthorizationStatus::Authorized);
  dispatch().drain();
  // One prompt answers both waiting requests.
  ASSERT_TRUE(first->has_value() && second->has_value());
  EXPECT_TRUE((*first)->granted && (*second)->granted);
  EXPECT_FALSE((*first)->error);
  auto settings = center().notificationSettings();
  EXPECT_EQ(settings.alertSetting, UNNotificationSetting::Enabled);
  // Sound was asked for by the second request alone and never appeared in the prompt, yet the one
  // answer enables it too. CarPlay was in neither request and stays disabled.
  EXPECT_EQ(settings.soundSetting, UNNotificationSetting::Enabled);
  EXPECT_EQ(settings.carPlaySetting, UNNotificationSetting::Disabled);

  // Once the person has decided, a new request gets the kept answer without a prompt.
  auto later = request(UNAuthorizationOptions::Alert);
  ASSERT_TRUE(later->has_value());
  EXPECT_TRUE((*later)->granted);
  EXPECT_FALSE(center().showingAuthorizationPrompt());
  // Nothing waits now, so a test retrying its answer is told so.
  EXPECT_FALSE(center().answerAuthorizationRequest(false));
}

TEST_F(UserNotificationCenterTest, ChecksThatTheDeviceKeepsARefusalForTheNextRunOfTheApplication) {
  auto asked = request(UNAuthorizationOptions::Alert);
  ASSERT_TRUE(center().answerAuthorizationRequest(false));
  dispatch().drain();
  EXPECT_FALSE((*asked)->granted);

  // A second store over the same directory and bundle identifier stands for the next start of the
  // application. It can know the refusal only from what the first centre wrote to the device's
  // data.
  auto store = NotificationStateStore::create(env_.deviceDataDirectory(), std::string(kTestBundleIdentifier));
  auto nextRun = UNUserNotificationCenter::create({store, dispatch().mainQueue(), center().calendar()});
  EXPECT_EQ(nextRun->notificationSettings().authorizationStatus, UNAuthorizationStatus::Denied);
  EXPECT_EQ(nextRun->notificationSettings().alertSetting, UNNotificationSetting::Disabled);
  // Another application of the same device has not been asked.
  auto other = UNUserNotificationCenter::create(
      {NotificationStateStore::create(env_.deviceDataDirectory(), "com.zol.other"), dispatch().mainQueue(),
       center().calendar()});
  EXPECT_EQ(other->notificationSettings().authorizationStatus, UNAuthorizationStatus::NotDetermined);
}

TEST_F(UserNotificationCenterTest, ChecksThatProvisionalDeliveryIsGrantedQuietlyAndAFullRequestStillAsks) {
  auto quiet = request(UNAuthorizationOptions::Provisional | UNAuthorizationOptions::Alert);
  // Filled without any call to answerAuthorizationRequest(): provisional delivery needs no person.
  ASSERT_TRUE(quiet->has_value());
  EXPECT_TRUE((*quiet)->granted);
  EXPECT_EQ(center().notificationSettings().authorizationStatus, UNAuthorizationStatus::Provisional);

  // Without the provisional option the request has to ask, although the status already allows
  // quiet delivery. A provisional grant is thus not a final decision.
  auto full = request(UNAuthorizationOptions::Alert);
  EXPECT_FALSE(full->has_value());
  EXPECT_TRUE(center().showingAuthorizationPrompt());
}

// One way for a due notification to be handled: the state and the delegate's answer go in, and
// whether the delegate was asked and the notification entered the delivered list come out.
struct PresentationCase {
  const char* name;
  bool foreground;
  std::optional<UNNotificationPresentationOptions> delegateAnswer;  // none: no delegate
  bool delegateAsked;
  bool inList;
};

class CalendarDeliveryTest : public UserNotificationCenterTest,
                             public ::testing::WithParamInterface<PresentationCase> {};

TEST_P(CalendarDeliveryTest, ChecksThatARequestFiresOnThePlatformClockAndShowsAsTheStateAndDelegateDecide) {
  const auto& param = GetParam();
  authorize();
  center().setForegroundQuery([&] { return param.foreground; });
  // Created even for the case without a delegate, where it is simply not set, so the checks below
  // can read its presented list in every case.
  auto delegate = std::make_shared<FakeNotificationCenterDelegate>();
  if (param.delegateAnswer) {
    delegate->presentationAnswer = *param.delegateAnswer;
    center().setDelegate(delegate);
  }
  ASSERT_FALSE(add("reminder", seconds(10)));
  EXPECT_EQ(center().pendingRequests().size(), 1u);

  // Nine of the ten seconds: nothing may happen yet. The next step of one second reaches the date
  // exactly, and the request must fire at that moment and not after it.
  dispatch().advance(seconds(9));
  EXPECT_TRUE(delegate->presented.empty());
  EXPECT_TRUE(center().deliveredNotifications().empty());

  dispatch().advance(seconds(1));
  EXPECT_EQ(delegate->presented.size(), param.delegateAsked ? 1u : 0u);
  EXPECT_EQ(deliveredIdentifiers(), param.inList ? std::vector<std::string>{"reminder"} : std::vector<std::string>{});
  // A request that does not repeat leaves the pending list once it fires, even when nothing was
  // shown.
  EXPECT_TRUE(center().pendingRequests().empty());
}

// In the foreground a banner puts the notification in the list, while sound alone or nothing does
// not, and a missing delegate counts as nothing. In the background it is listed even though the
// delegate would have answered None, because it is not asked.
INSTANTIATE_TEST_SUITE_P(
    States, CalendarDeliveryTest,
    ::testing::Values(
        PresentationCase{"ForegroundBanner", true, UNNotificationPresentationOptions::Banner, true, true},
        PresentationCase{"ForegroundSoundOnly", true, UNNotificationPresentationOptions::Sound, true, false},
        PresentationCase{"ForegroundNothing", true, UNNotificationPresentationOptions::None, true, false},
        PresentationCase{"ForegroundNoDelegate", true, std::nullopt, false, false},
        PresentationCase{"BackgroundNeverAsks", false, UNNotificationPresentationOptions::None, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserNotificationCenterTest, ChecksThatRequestsTheDeviceCannotKeepFailWithTheirReason) {
  // Has to come before authorize(): with permission the same request would be accepted.
  EXPECT_EQ(add("early", seconds(5))->code, un_error::kNotificationsNotAllowed);
  authorize();
  EXPECT_EQ(add("past", -seconds(5))->code, un_error::kNotificationInvalidNoDate);
  // The helper still gives it a title, so the empty identifier alone is what makes this request
  // invalid.
  EXPECT_EQ(add("", seconds(5))->code, un_error::kNotificationInvalidNoContent);
  // Fills the centre exactly to its limit. The three refused requests above must not have taken a
  // place, or the last of these would fail.
  for (std::size_t i = 0; i < UNUserNotificationCenter::kMaxPendingRequests; ++i) {
    ASSERT_FALSE(add("r" + std::to_string(i), seconds(60)));
  }
  EXPECT_EQ(add("one-too-many", seconds(60))->code, un_error::kTooManyPendingRequests);
  // Replacing a kept request still works at the limit.
  EXPECT_FALSE(add("r0", seconds(90)));
  // Replacing r0 neither added an entry nor dropped one.
  EXPECT_EQ(center().pendingRequests().size(), UNUserNotificationCenter::kMaxPendingRequests);
}

TEST_F(UserNotificationCenterTest, ChecksThatAReplacedOrRemovedRequestNeverFiresAtItsOldDate) {
  authorize();
  // The dates are 10 seconds, replaced by 20, and 15 for the removed request. At 15 seconds both
  // dead dates have passed, so a leftover timer would show in the list; at 20 the replacement
  // fires, once.
  ASSERT_FALSE(add("same", seconds(10)));
  ASSERT_FALSE(add("same", seconds(20)));
  ASSERT_FALSE(add("gone", seconds(15)));
  center().removePendingNotificationRequests({"gone"});
  dispatch().advance(seconds(15));
  EXPECT_TRUE(center().deliveredNotifications().empty());
  dispatch().advance(seconds(5));
  EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"same"});
}

TEST_F(UserNotificationCenterTest, ChecksThatARepeatingTriggerFiresAtEachMatchAndStaysPending) {
  authorize();
  // Only hour, minute and second are fixed, with the second at 0; year, month and day stay open,
  // so each day has one match. The delay passed with it is not used.
  auto start = center().calendar().components(dispatch().clock()->wallNow());
  // Every day at the current hour and minute, from tomorrow on.
  ASSERT_FALSE(add("daily", {}, true, DateComponents{{}, {}, {}, start.hour, start.minute, 0}));
  auto delegate = std::make_shared<FakeNotificationCenterDelegate>();
  center().setDelegate(delegate);
  center().setForegroundQuery([] { return true; });
  // Each step of a day reaches one match, so two steps give two presentations while the single
  // request stays pending.
  dispatch().advance(std::chrono::hours(24));
  dispatch().advance(std::chrono::hours(24));
  EXPECT_EQ(delegate->presented.size(), 2u);
  EXPECT_EQ(center().pendingRequests().size(), 1u);
  auto next = center().nextTriggerDate("daily");
  ASSERT_TRUE(next);
  // The clock stands on a match that has just fired, so the next date is a full day ahead and not
  // the present moment.
  EXPECT_EQ(*next - dispatch().clock()->wallNow(), std::chrono::hours(24));
}

TEST_F(UserNotificationCenterTest, ChecksThatObserversSeeWhatTheCurrentDelegateImplementsJustBeforeIt) {
  authorize();
  center().setForegroundQuery([] { return true; });
  std::vector<std::string> seen;
  // The returned handle is needed later to remove the observer.
  auto observer = center().addDelegateCallbackObserver([&](const UNNotification& notification) {
    seen.push_back("observer:" + notification.request.identifier);
  });
  // A delegate without the presentation callback: nothing to wrap, nothing observed.
  auto respondsOnly = std::make_shared<FakeNotificationCenterDelegate>(std::set{Callback::DidReceiveResponse});
  // Implements the response callback only. The first notification therefore fires without being
  // observed, while the response further down is observed.
  center().setDelegate(respondsOnly);
  ASSERT_FALSE(add("first", seconds(1)));
  dispatch().advance(seconds(1));
  EXPECT_TRUE(seen.empty());

  // Built by hand and never delivered: a response does not require the notification to be in the
  // centre's list.
  UNNotification tapped{{"tapped", {}, UNNotificationTrigger::push()}, dispatch().clock()->wallNow()};
  EXPECT_TRUE(center().respond(tapped, "reply"));
  ASSERT_EQ(respondsOnly->responses.size(), 1u);
  EXPECT_EQ(respondsOnly->responses[0].actionIdentifier, "reply");
  EXPECT_EQ(seen, std::vector<std::string>{"observer:tapped"});

  center().removeDelegateCallbackObserver(observer);
  // The delegate is still reached without the observer, and seen keeps its one entry from before
  // the removal.
  EXPECT_TRUE(center().respond(tapped, std::string(UNNotificationDefaultActionIdentifier)));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(UserNotificationCenterTest, ChecksThatATapTakesTheNotificationOffTheListAndTheDelegateIsHeldWeakly) {
  authorize();
  center().setForegroundQuery([] { return false; });
  ASSERT_FALSE(add("shown", seconds(1)));
  dispatch().advance(seconds(1));
  // Kept for the whole test and used again after the centre has taken it off its list.
  auto notification = center().deliveredNotification("shown");
  ASSERT_TRUE(notification);
  EXPECT_EQ(notification->request.content.title, "Title of shown");

  auto delegate = std::make_shared<FakeNotificationCenterDelegate>();
  center().setDelegate(delegate);
  bool completed = false;
  EXPECT_TRUE(center().respond(*notification, std::string(UNNotificationDefaultActionIdentifier),
                               [&] { completed = true; }));
  // The completion is checked only after the queue is drained, as it need not run within
  // respond().
  dispatch().drain();
  EXPECT_TRUE(completed);
  EXPECT_TRUE(center().deliveredNotifications().empty());
  EXPECT_TRUE(center().openSettings(std::nullopt));
  EXPECT_EQ(delegate->settingsOpened.size(), 1u);

  // Releases the test's own reference, the only one that kept the delegate alive. With nobody left
  // to reach, respond() and openSettings() report false, where the same calls returned true
  // before.
  delegate.reset();
  EXPECT_FALSE(center().respond(*notification, std::string(UNNotificationDefaultActionIdentifier)));
  EXPECT_FALSE(center().openSettings(notification));
}

TEST_F(UserNotificationCenterTest, ChecksThatALatePresentationAnswerCountsOnceAndASecondIsIgnored) {
  authorize();
  center().setForegroundQuery([] { return true; });
  auto delegate = std::make_shared<FakeNotificationCenterDelegate>();
  // With no ready answer the fake stores the completion in heldPresentations, and the notification
  // stays undecided until the test calls it.
  delegate->presentationAnswer.reset();
  center().setDelegate(delegate);
  ASSERT_FALSE(add("held", seconds(1)));
  dispatch().advance(seconds(1));
  ASSERT_EQ(delegate->heldPresentations.size(), 1u);
  EXPECT_TRUE(center().deliveredNotifications().empty());

  // The order makes the difference visible: List puts the notification in the list, and if the
  // second answer counted, None would leave it out.
  delegate->heldPresentations[0](UNNotificationPresentationOptions::List);
  delegate->heldPresentations[0](UNNotificationPresentationOptions::None);
  dispatch().drain();
  EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"held"});
}

}  // namespace
}  // namespace zol
