/*
 * Checks how posts reach observers by name, and what ends an observation. An observer without a
 * runner is called during the post itself; one with a runner is called when that runner next runs.
 * The observation returned by addObserver owns the registration, so the tests keep it in a
 * variable and end it by resetting or destroying it, also in the middle of a post.
 */
#include "platform/foundation/notification_center.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/testing/manual_dispatch.h"

namespace zol {
namespace {

TEST(NotificationCenterTest, CallsObserversOfTheNameInRegistrationOrderWithTheUserInfo) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // The observations stay in locals for the whole test, since dropping one would end its
  // registration before the post.
  auto first = center.addObserver("Changed", [&](const Notification& n) { calls.push_back("first " + n.userInfo["k"].get<std::string>()); });
  auto other = center.addObserver("Other", [&](const Notification&) { calls.push_back("other"); });
  auto second = center.addObserver("Changed", [&](const Notification& n) { calls.push_back("second " + n.name); });
  center.post("Changed", Value{{"k", "v"}});
  EXPECT_EQ(calls, (std::vector<std::string>{"first v", "second Changed"}));
}

TEST(NotificationCenterTest, ObserverWithARunnerIsCalledOnlyWhenTheRunnerRuns) {
  ManualDispatch dispatch;
  NotificationCenter center;
  int calls = 0;
  auto observation = center.addObserver("Changed", [&](const Notification&) { ++calls; }, dispatch.mainQueue());
  center.post("Changed");
  EXPECT_EQ(calls, 0);
  dispatch.drain();
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, DestroyedObservationIsNeverCalledAgainEvenWhenAlreadyQueued) {
  ManualDispatch dispatch;
  NotificationCenter center;
  int calls = 0;
  std::optional<NotificationCenter::Observation> observation =
      center.addObserver("Changed", [&](const Notification&) { ++calls; }, dispatch.mainQueue());
  center.post("Changed");
  // The call is already queued on the main queue here, so the check for a live observation has to
  // be made when the queued task runs, not when it is posted.
  observation.reset();
  dispatch.drain();
  center.post("Changed");
  dispatch.drain();
  EXPECT_EQ(calls, 0);
}

TEST(NotificationCenterTest, ObserverRemovedByAnEarlierObserverDuringAPostIsNotCalled) {
  NotificationCenter center;
  std::optional<NotificationCenter::Observation> second;
  bool secondCalled = false;
  // The second observer is registered when the post begins and gone before its turn, so each
  // observer must be checked just before its call.
  auto first = center.addObserver("Changed", [&](const Notification&) { second.reset(); });
  second = center.addObserver("Changed", [&](const Notification&) { secondCalled = true; });
  center.post("Changed");
  EXPECT_FALSE(secondCalled);
}

TEST(NotificationCenterTest, ObserverMayRemoveItselfAndAddOthersDuringAPost) {
  NotificationCenter center;
  std::optional<NotificationCenter::Observation> self;
  std::vector<NotificationCenter::Observation> added;
  int selfCalls = 0;
  int addedCalls = 0;
  self = center.addObserver("Changed", [&](const Notification&) {
    ++selfCalls;
    // Resets the observation whose callback is running, then registers another under the same
    // name, so the post must survive changes to the observers it is going through. The second post
    // finds the added observer alone, which leaves both counts at 1.
    self.reset();
    added.push_back(center.addObserver("Changed", [&](const Notification&) { ++addedCalls; }));
  });
  center.post("Changed");
  center.post("Changed");
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(addedCalls, 1) << "an observer added during a post sees only later posts";
}

TEST(NotificationCenterTest, MovedObservationKeepsTheObserverAndOutlivingTheCentreIsSafe) {
  int calls = 0;
  // Declared before the block, so it is destroyed after the centre it came from and must cope with
  // the centre being gone.
  NotificationCenter::Observation kept;
  {
    NotificationCenter center;
    auto original = center.addObserver("Changed", [&](const Notification&) { ++calls; });
    kept = std::move(original);
    center.post("Changed");
  }
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, PostsFromManyThreadsReachEveryObserver) {
  NotificationCenter center;
  // Atomic because posts from different threads can run the observer at the same time; 4 threads
  // with 250 posts each give 1000 calls.
  std::atomic<int> calls = 0;
  auto observation = center.addObserver("Changed", [&](const Notification&) { ++calls; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) center.post("Changed");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls, 1000);
}

}  // namespace
}  // namespace zol
