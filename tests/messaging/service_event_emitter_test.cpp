/*
 * These tests drive one event channel through its three delivery conditions: a sink standing for
 * the runtime, a readiness flag, and a listener registered under the event's own name. An event
 * sent while any of them is missing goes into a queue, and the tests then watch what addListener,
 * markReady and reset do to that queue. The sink appends to a vector, so both the order and the
 * number of deliveries can be checked, while listenerSummary gives the listener and queue counts.
 */
#include "messaging/service_event_emitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zol::messaging {
namespace {

using Delivered = std::vector<std::pair<std::string, Value>>;

class ServiceEventEmitterTest : public ::testing::Test {
 protected:
  // Installs the sink that the channel needs before anything can go out. It is a separate step,
  // not part of construction, because the reset test has to install it a second time.
  void connect() {
    channel_.setSink([this](std::string name, Value body) { delivered_.emplace_back(std::move(name), std::move(body)); });
  }
  std::size_t queued() const { return channel_.listenerSummary()["queued"].get<std::size_t>(); }

  ServiceEventEmitter channel_;
  Delivered delivered_;
};

struct GateCase {
  const char* label;
  bool runtime;
  bool ready;
  bool listenerForName;
  bool delivered;
};

class DeliveryGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(DeliveryGateTest, ChecksThatAnEventGoesOutWithThePrefixOnlyWithRuntimeReadinessAndAListener) {
  const GateCase& c = GetParam();
  ServiceEventEmitter channel;
  Delivered delivered;
  if (c.runtime)
    channel.setSink([&](std::string name, Value body) { delivered.emplace_back(std::move(name), std::move(body)); });
  // A listener is registered in every case. In OnlyOtherNamesListened it has a different name, so
  // that case shows that the gate looks for the event's own name and not just for a nonzero
  // listener count.
  channel.addListener(c.listenerForName ? "messaging_token_refresh" : "messaging_message_received");
  // The NotReady case makes no call at all, so it relies on a new channel starting out not ready.
  if (c.ready) channel.markReady(true);
  channel.send("messaging_token_refresh", Value{{"token", "abc"}});

  if (c.delivered) {
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, "zol_messaging_token_refresh");
    EXPECT_EQ(delivered[0].second, (Value{{"token", "abc"}}));
  } else {
    EXPECT_TRUE(delivered.empty());
  }
  // A blocked event is kept and not discarded, so exactly one of the two places, sink or queue,
  // holds it.
  EXPECT_EQ(channel.listenerSummary()["queued"], c.delivered ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Gates, DeliveryGateTest,
                         ::testing::Values(GateCase{"AllPresent", true, true, true, true},
                                           GateCase{"NoRuntime", false, true, true, false},
                                           GateCase{"NotReady", true, false, true, false},
                                           GateCase{"OnlyOtherNamesListened", true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ServiceEventEmitterTest, ChecksThatAddingAListenerReplaysItsQueuedEventsAndIdenticalOnesOnce) {
  connect();
  channel_.markReady(true);
  // The sink and readiness are in place, so the missing listener for the token name is the only
  // reason the next three events queue.
  channel_.addListener("other");
  channel_.send("messaging_token_refresh", Value{{"token", "abc"}});
  channel_.send("messaging_token_refresh", Value{{"token", "abc"}});
  channel_.send("messaging_token_refresh", Value{{"token", "def"}});
  EXPECT_EQ(queued(), 3u);

  // Equal events are counted separately while queued but leave together: sending the first "abc"
  // removes its twin too, then "def" follows, so three queued entries give two deliveries.
  channel_.addListener("messaging_token_refresh");
  ASSERT_EQ(delivered_.size(), 2u);
  EXPECT_EQ(delivered_[0].second["token"], "abc");
  EXPECT_EQ(delivered_[1].second["token"], "def");
  EXPECT_EQ(queued(), 0u);
}

TEST_F(ServiceEventEmitterTest, ChecksThatAQueuedEventIsReportedAndThenDeliveredInOrderOnReady) {
  connect();
  channel_.addListener("a");
  channel_.send("a", Value{{"n", 1}});
  channel_.send("a", Value{{"n", 2}});
  // The events object maps each name to its number of listeners, not to its queued events: "a" has
  // one listener here although two of its events wait.
  EXPECT_EQ(channel_.listenerSummary(), (Value{{"listeners", 1}, {"queued", 2}, {"events", {{"a", 1}}}}));

  channel_.markReady(true);
  ASSERT_EQ(delivered_.size(), 2u);
  EXPECT_EQ(delivered_[0].second["n"], 1);
  EXPECT_EQ(delivered_[1].second["n"], 2);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(ServiceEventEmitterTest, ChecksThatReplayingANameLeavesOtherNamesQueued) {
  connect();
  channel_.markReady(true);
  channel_.send("a", Value{{"n", 1}});
  channel_.send("b", Value{{"n", 2}});
  // The replay is limited to the name just added. The event for "a" stays because it still has no
  // listener.
  channel_.addListener("b");
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].first, "zol_b");
  ASSERT_EQ(channel_.queuedEvents().size(), 1u);
  EXPECT_EQ(channel_.queuedEvents()[0].name, "a");
}

TEST_F(ServiceEventEmitterTest, ChecksThatAnEventStillUndeliverableDuringAFlushLeavesTheQueue) {
  connect();
  // Sent before the channel is ready. Unlike an event queued after readiness, which waits for its
  // listener, this one gets a single chance when markReady flushes.
  channel_.send("nobody_listens", Value{{"n", 1}});
  channel_.markReady(true);  // resent, queued anew, then removed with its equal
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(queued(), 0u);
}

struct UnregisterCase {
  const char* label;
  int registrations;
  bool all;
  int expectedTotal;
  // No value means the name must be absent from the events object, not present with a count of
  // zero.
  std::optional<int> expectedCount;
};

class UnregisterTest : public ::testing::TestWithParam<UnregisterCase> {};

TEST_P(UnregisterTest, ChecksTheCountsAfterRemovingListeners) {
  const UnregisterCase& c = GetParam();
  ServiceEventEmitter channel;
  // This listener adds one to each expected total and must survive both removals. OneOfThree, for
  // example, gives 1 + 3 - 1 = 3.
  channel.addListener("other");
  for (int i = 0; i < c.registrations; ++i) channel.addListener("name");
  channel.removeListener("name", c.all);
  channel.removeListener("never_registered", true);
  Value summary = channel.listenerSummary();
  EXPECT_EQ(summary["listeners"], c.expectedTotal);
  if (c.expectedCount)
    EXPECT_EQ(summary["events"]["name"], *c.expectedCount);
  else
    EXPECT_FALSE(summary["events"].contains("name"));
  EXPECT_EQ(summary["events"]["other"], 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, UnregisterTest,
                         ::testing::Values(UnregisterCase{"AllOfThree", 3, true, 1, std::nullopt},
                                           UnregisterCase{"OneOfThree", 3, false, 3, 2},
                                           UnregisterCase{"TheOnlyOne", 1, false, 1, std::nullopt},
                                           UnregisterCase{"NameNeverAdded", 0, true, 1, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ServiceEventEmitterTest, ChecksThatResetForgetsEverythingAndDeliveryResumesWithANewRuntime) {
  connect();
  channel_.markReady(true);
  channel_.addListener("a");
  channel_.addListener("b");
  // Turning readiness off makes the event queue in spite of its sink and listener, so reset has
  // listeners and a queue to clear.
  channel_.markReady(false);
  channel_.send("a", Value::object());
  channel_.reset();
  EXPECT_EQ(channel_.listenerSummary(), (Value{{"listeners", 0}, {"queued", 0}, {"events", Value::object()}}));

  channel_.send("a", Value{{"after", true}});  // no runtime any more: queued
  EXPECT_TRUE(delivered_.empty());
  // Reset dropped the sink, the listeners and readiness, so each has to be set up again before an
  // event can get through.
  connect();
  channel_.markReady(true);  // nobody listens yet: the flush drops it
  channel_.send("a", Value{{"after", true}});
  channel_.addListener("a");
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].second["after"], true);
}

}  // namespace
}  // namespace zol::messaging
