#include "messaging/installations/request_pacing.h"

#include <gtest/gtest.h>

#include "platform/testing/manual_clock.h"

namespace zol::messaging {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class RequestPacingTest : public ::testing::Test {
 protected:
  // Allowed exactly when `wait` has passed since the last event, not a moment sooner.
  void expectWait(Duration wait) {
    EXPECT_EQ(pacing_.currentWait(), wait);
    clock_.advance(wait - milliseconds(1));
    EXPECT_FALSE(pacing_.requestAllowed());
    clock_.advance(milliseconds(1));
    EXPECT_TRUE(pacing_.requestAllowed());
  }

  ManualClock clock_;
  double jitter_ = 0.5;
  RequestPacing pacing_{clock_, [this] { return jitter_; }};
};

TEST_F(RequestPacingTest, ChecksThatAFreshClientMayAskAtOnce) {
  EXPECT_TRUE(pacing_.requestAllowed());
  EXPECT_EQ(pacing_.currentWait(), Duration::zero());
}

TEST_F(RequestPacingTest, ChecksThatTwoRecoverableFailuresWaitTwoSquaredSecondsPlusJitter) {
  pacing_.recordFailure(503);
  expectWait(milliseconds(2500));
  pacing_.recordFailure(503);
  expectWait(milliseconds(4500));
}

TEST_F(RequestPacingTest, ChecksThatAnUnrecoverableAnswerWaitsADay) {
  for (long status : {400L, 403L}) {
    pacing_.recordFailure(status);
    expectWait(seconds(86400));
  }
}

TEST_F(RequestPacingTest, ChecksThatRecoverableWaitsStopAtHalfAnHour) {
  for (int i = 0; i < 12; ++i) pacing_.recordFailure(500);
  EXPECT_EQ(pacing_.currentWait(), seconds(1800));
}

TEST_F(RequestPacingTest, ChecksThatASuccessOrAChangeOfKindRestartsTheCount) {
  pacing_.recordFailure(503);
  pacing_.recordFailure(503);
  pacing_.recordSuccess();
  EXPECT_TRUE(pacing_.requestAllowed());
  pacing_.recordFailure(429);
  EXPECT_EQ(pacing_.currentWait(), milliseconds(2500));
  pacing_.recordFailure(400);
  pacing_.recordFailure(503);
  EXPECT_EQ(pacing_.currentWait(), milliseconds(2500));
}

TEST_F(RequestPacingTest, ChecksThatUnknownInstallationAnswersAndNetworkFailuresChangeNothing) {
  pacing_.recordFailure(503);
  for (std::optional<long> ignored : {std::optional<long>(401), std::optional<long>(404), std::optional<long>()})
    pacing_.recordFailure(ignored);
  EXPECT_EQ(pacing_.currentWait(), milliseconds(2500));
}

}  // namespace
}  // namespace zol::messaging
