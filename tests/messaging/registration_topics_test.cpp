// Topic changes through the stored pending list against a local messaging service:
// the request form, bad names, network loss, restarts and the ten-at-once limit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "messaging/registration/registration_client.h"
#include "platform/log.h"
#include "platform/network_reachability.h"
#include "tests/messaging/messaging_fixture.h"
#include "tests/messaging/registration_world.h"

namespace zol::messaging::testing {
namespace {

using Kind = FakeMessagingService::Kind;

class RegistrationTopicsTest : public ::testing::Test {
 protected:
  RegistrationTopicsTest() {
    world_.supplyApnsToken(bytes("01ab"));
    token_ = world_.messaging().lastToken();
  }

  void setReachable(bool reachable) {
    world_.test().environment().networkReachability->setReachable(reachable);
    world_.dispatch().drain();
  }

  std::vector<std::string> topicBodies() const {
    std::vector<std::string> bodies;
    for (const auto& request : world_.messaging().requests(Kind::Topic)) bodies.push_back(request.body);
    return bodies;
  }

  std::string body(const std::string& topic, bool unsubscribe = false) const {
    return "sender=" + token_ + "&app=" + std::string(kTestBundleIdentifier) + "&device=" + deviceId() +
           "&app_ver=&X-gcm.topic=/topics/" + topic + "&X-scope=/topics/" + topic + (unsubscribe ? "&delete=true" : "");
  }

  std::string deviceId() const {
    auto checkin = world_.messaging().requests(Kind::Register).front().header("Authorization").value_or("");
    return checkin.substr(std::string("AidLogin ").size(), checkin.find(':') - std::string("AidLogin ").size());
  }

  Value storedList() { return world_.standardDefaults().objectForKey(kPendingTopicsKey).value_or(nullptr); }

  RegistrationWorld world_;
  std::string token_;
};

TEST_F(RegistrationTopicsTest, ChecksThatSubscribingAndUnsubscribingSendTheTopicFormWithTheCheckInsHeaders) {
  EXPECT_EQ(world_.subscribe("news"), std::nullopt);
  EXPECT_EQ(world_.unsubscribe("news"), std::nullopt);

  auto requests = world_.messaging().requests(Kind::Topic);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/iid/register");
  EXPECT_EQ(requests[0].body, body("news"));
  EXPECT_EQ(requests[1].body, body("news", true));
  EXPECT_EQ(requests[0].header("Authorization"), world_.fetches()[0].header("Authorization"));
  EXPECT_EQ(requests[0].header("app"), std::string(kTestBundleIdentifier));
  EXPECT_EQ(requests[0].header("info"), "zol-version-info-1");
  EXPECT_EQ(storedList()["batches"], Value::array());
}

TEST_F(RegistrationTopicsTest, ChecksThatAPrefixedNameIsAcceptedWithAWarningAndABadNameFailsWith8) {
  LogCapture log;
  EXPECT_EQ(world_.subscribe("/topics/news"), std::nullopt);
  EXPECT_EQ(log.count(LogLevel::Warning, "\"/topics/\" prefix"), 1u);
  ASSERT_EQ(topicBodies().size(), 1u);
  EXPECT_EQ(topicBodies()[0], body("news"));

  const struct {
    std::string name;
    bool subscribe;
    std::string message;
  } cases[] = {
      {"breaking news", true, "Cannot parse topic name: 'breaking news'. Will not subscribe."},
      {"breaking news", false, "Cannot parse topic name: 'breaking news'. Will not unsubscribe."},
      {"", true, "Cannot parse topic name: ''. Will not subscribe."},
      {"a&delete=true", true, "Cannot parse topic name: 'a&delete=true'. Will not subscribe."},
      {"/topics/", false, "Cannot parse topic name: '/topics/'. Will not unsubscribe."},
  };
  for (const auto& c : cases) {
    auto error = c.subscribe ? world_.subscribe(c.name) : world_.unsubscribe(c.name);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->domain, kMessagingClientErrorDomain);
    EXPECT_EQ(error->code, 8) << c.name;
    EXPECT_EQ(error->message, c.message);
  }
  EXPECT_EQ(topicBodies().size(), 1u);
  // Every allowed character goes through.
  EXPECT_EQ(world_.subscribe("Az09-_.~%25"), std::nullopt);
  EXPECT_EQ(topicBodies().back(), body("Az09-_.~%2525"));
}

TEST_F(RegistrationTopicsTest, ChecksThatChangesMadeOfflineAreKeptInOrderAndSentWhenTheNetworkReturns) {
  setReachable(false);
  std::vector<std::string> finished;
  auto record = [&](std::string what) {
    return [&finished, what](std::optional<Error> error) { finished.push_back(what + (error ? " failed" : "")); };
  };
  world_.registration().addTopicSubscription("news", record("subscribed news"));
  world_.registration().dropTopicSubscription("news", record("unsubscribed news"));
  world_.registration().addTopicSubscription("sports", record("subscribed sports"));
  world_.dispatch().drain();
  EXPECT_TRUE(finished.empty());
  EXPECT_TRUE(topicBodies().empty());
  EXPECT_EQ(storedList()["batches"], (Value::parse(R"([{"action": 0, "topics": ["/topics/news"]},
                                                        {"action": 1, "topics": ["/topics/news"]},
                                                        {"action": 0, "topics": ["/topics/sports"]}])")));

  setReachable(true);
  EXPECT_EQ(topicBodies(), (std::vector<std::string>{body("news"), body("news", true), body("sports")}));
  EXPECT_EQ(finished, (std::vector<std::string>{"subscribed news", "unsubscribed news", "subscribed sports"}));
  EXPECT_EQ(storedList()["batches"], Value::array());
}

TEST_F(RegistrationTopicsTest, ChecksThatAnyOtherFailureCompletesTheCallerAndTakesTheChangeOffTheList) {
  const struct {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {200, "", "Invalid registration response - zero length."},
      {500, "", "Invalid registration response - zero length."},
      {200, "Error=TOO_MANY_TOPICS", "Invalid registration response :'Error=TOO_MANY_TOPICS'. It is missing 'token' field."},
      {200, "token=", "Invalid registration response :'token='. It is missing 'token' field."},
      {200, "tokens=abc", "Invalid registration response :'tokens=abc'. It is missing 'token' field."},
  };
  for (const auto& c : cases) {
    world_.messaging().answerNext(Kind::Topic, c.status, c.body);
    auto error = world_.subscribe("news");
    ASSERT_TRUE(error) << c.body;
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(storedList()["batches"], Value::array());
  }
}

TEST_F(RegistrationTopicsTest, ChecksThatAtMostTenTopicRequestsAreOnTheirWayAtOnce) {
  int succeeded = 0;
  for (int i = 0; i < 25; ++i)
    world_.registration().addTopicSubscription("t" + std::to_string(i), [&](std::optional<Error> error) {
      if (!error) ++succeeded;
    });
  // Run everything but the topic transfers.
  auto isTopicLane = [](const ManualTaskRunner& queue) { return queue.name() == "com.zol.messaging.topics"; };
  for (bool ran = true; ran;) {
    ran = world_.dispatch().main().runUntilIdle() > 0;
    for (const auto& queue : world_.dispatch().serialQueues())
      if (!isTopicLane(*queue)) ran = queue->runUntilIdle() > 0 || ran;
  }
  std::size_t lanes = 0;
  std::size_t waiting = 0;
  for (const auto& queue : world_.dispatch().serialQueues())
    if (isTopicLane(*queue)) {
      ++lanes;
      waiting += queue->pendingTasks();
    }
  EXPECT_EQ(lanes, 10u);
  EXPECT_EQ(waiting, 10u);

  world_.dispatch().drain();
  EXPECT_EQ(succeeded, 25);
  EXPECT_EQ(topicBodies().size(), 25u);
}

TEST_F(RegistrationTopicsTest, ChecksThatTheEndpointVariableReplacesTheSubscriptionAddress) {
  struct Variable {
    Variable(const std::string& value) { ::setenv(kTopicEndpointVariable, value.c_str(), 1); }
    ~Variable() { ::unsetenv(kTopicEndpointVariable); }
  } variable(world_.messaging().baseAddress() + "/elsewhere/iid");
  auto error = world_.subscribe("news");
  ASSERT_TRUE(error);  // the fake serves nothing there
  auto requests = world_.messaging().http().requests();
  EXPECT_EQ(requests.back().path, "/elsewhere/iid");
  EXPECT_EQ(requests.back().body, body("news"));
}

TEST_F(RegistrationTopicsTest, ChecksThatTheListSurvivesARestartAndBadStoredEntriesAreDropped) {
  setReachable(false);
  world_.registration().addTopicSubscription("news", {});
  world_.registration().dropTopicSubscription("sports", {});
  world_.dispatch().drain();
  Value stored = storedList();
  stored["batches"].push_back(Value{{"action", 0}, {"topics", {"/topics/bad topic", "/topics/weather"}}});
  stored["batches"].push_back(Value{{"action", 7}, {"topics", {"/topics/unknown"}}});
  stored["batches"].push_back(Value{{"action", 1}, {"topics", Value::array()}});
  world_.standardDefaults().setObject(kPendingTopicsKey, stored);
  ASSERT_TRUE(world_.standardDefaults().synchronize());

  world_.restart();
  EXPECT_TRUE(topicBodies().empty());
  setReachable(true);
  EXPECT_EQ(topicBodies(), (std::vector<std::string>{body("news"), body("sports", true), body("weather")}));
  EXPECT_EQ(storedList()["batches"], Value::array());
}

// What a developer sees end to end: a token once APNs answers, kept across a restart,
// topic changes made offline that outlive the run, and the token deleted.
TEST_F(RegistrationTopicsTest, ChecksThatTokenAndTopicChangesOutliveARestartOfTheHost) {
  world_.restart();
  EXPECT_EQ(world_.registration().cachedDefaultToken(), token_);
  EXPECT_EQ(world_.defaultTokenChanges().back(), token_);
  EXPECT_EQ(world_.fetches().size(), 1u);
  EXPECT_EQ(world_.messaging().requests(Kind::Checkin).size(), 1u);

  world_.supplyApnsToken(bytes("01ab"));
  auto kept = world_.token(kSenderId);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, token_);
  EXPECT_EQ(world_.fetches().size(), 1u);

  setReachable(false);
  world_.registration().addTopicSubscription("news", {});
  world_.registration().dropTopicSubscription("sports", {});
  world_.dispatch().drain();
  world_.restart();
  setReachable(true);
  EXPECT_EQ(topicBodies(), (std::vector<std::string>{body("news"), body("sports", true)}));

  EXPECT_EQ(world_.revoke(kSenderId), std::nullopt);
  EXPECT_EQ(world_.defaultTokenChanges().back(), std::nullopt);
  EXPECT_FALSE(TokenStore(world_.environment().keychain).find(kSenderId, "*"));
}

}  // namespace
}  // namespace zol::messaging::testing
