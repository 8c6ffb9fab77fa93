// The device owner's authentication: which policies a device can evaluate, what each
// prompt answer becomes, and prompts waiting their turn.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/local_authentication.h"

namespace zol {
namespace {

// Sets just these three fields, so anything else in the profile keeps its default. The arguments
// are independent: a profile may claim enrolled biometry without a passcode, and the last row of
// the policy table depends on that.
DeviceProfile device(bool passcode, BiometryType type, bool enrolled) {
  DeviceProfile profile;
  profile.passcodeSet = passcode;
  profile.biometryType = type;
  profile.biometryEnrolled = enrolled;
  return profile;
}

// Folds success into 0 so that a table row can hold its expected outcome as one plain number.
long codeOf(const Expected<void>& result) { return result ? 0 : result.error().code; }

TEST(LocalAuthenticationTest, CanEvaluateEachPolicyOnlyWhereTheDeviceAllowsIt) {
  struct Case {
    DeviceProfile profile;
    long biometrics;
    long owner;
  };
  // The rows separate the two policies. With Touch ID present but not enrolled, the biometrics
  // policy fails while the owner policy passes on the passcode alone. In the last row Face ID is
  // enrolled, yet the missing passcode decides both results.
  for (const Case& test : std::vector<Case>{
           {device(true, BiometryType::FaceID, true), 0, 0},
           {device(true, BiometryType::TouchID, false), la_error::kBiometryNotEnrolled, 0},
           {device(true, BiometryType::None, false), la_error::kBiometryNotAvailable, 0},
           {device(false, BiometryType::FaceID, true), la_error::kPasscodeNotSet, la_error::kPasscodeNotSet},
       }) {
    LocalAuthentication authentication(test.profile);
    EXPECT_EQ(codeOf(authentication.canEvaluatePolicy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics)),
              test.biometrics);
    EXPECT_EQ(codeOf(authentication.canEvaluatePolicy(LAPolicy::DeviceOwnerAuthentication)), test.owner);
  }
  Expected<void> failure = LocalAuthentication(device(true, BiometryType::None, false))
                               .canEvaluatePolicy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics);
  EXPECT_EQ(failure.error().domain, kLAErrorDomain);
  EXPECT_EQ(failure.error().message, "Biometry is not available on this device.");
}

TEST(LocalAuthenticationTest, ChangesToTheDeviceApplyToTheNextEvaluation) {
  // The default profile has to come with a passcode here, because the first check expects the
  // enrolment error and not the passcode one.
  LocalAuthentication authentication(DeviceProfile{});
  authentication.setBiometry(BiometryType::TouchID, false);
  EXPECT_EQ(codeOf(authentication.canEvaluatePolicy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics)),
            la_error::kBiometryNotEnrolled);
  EXPECT_EQ(authentication.biometryType(), BiometryType::TouchID);
  authentication.setPasscodeSet(false);
  EXPECT_EQ(codeOf(authentication.canEvaluatePolicy(LAPolicy::DeviceOwnerAuthentication)), la_error::kPasscodeNotSet);
}

TEST(LocalAuthenticationTest, EachAnswerEndsTheEvaluationWithItsCode) {
  struct Case {
    const char* name;
    long code;
  };
  for (const Case& test : std::vector<Case>{{"success", 0},
                                            {"cancel", la_error::kUserCancel},
                                            {"fail", la_error::kAuthenticationFailed},
                                            {"fallback", la_error::kUserFallback},
                                            {"lockout", la_error::kBiometryLockout}}) {
    LocalAuthentication authentication(DeviceProfile{});
    // The outer optional says whether the callback ran, the inner Expected how it ended. An empty
    // reply therefore means still waiting, which a failed result could not be told apart from with
    // a single layer.
    std::optional<Expected<void>> reply;
    authentication.evaluatePolicy(LAPolicy::DeviceOwnerAuthentication, "Confirm", "Use Passcode",
                                  [&](Expected<void> result) { reply.emplace(std::move(result)); });
    EXPECT_FALSE(reply) << "a prompt waits for its answer";
    auto shown = authentication.showingPrompt();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->reason, "Confirm");
    EXPECT_EQ(shown->fallbackTitle, "Use Passcode");
    auto answer = promptAnswerNamed(test.name);
    ASSERT_TRUE(answer) << test.name;
    ASSERT_TRUE(authentication.answerPrompt(*answer));
    // No queue is drained in this test, so the reply has to arrive before answerPrompt returns.
    ASSERT_TRUE(reply) << test.name;
    EXPECT_EQ(codeOf(*reply), test.code) << test.name;
  }
  // An unknown name gives an empty optional instead of falling back to some answer.
  EXPECT_FALSE(promptAnswerNamed("maybe"));
}

TEST(LocalAuthenticationTest, PromptsShowOneAtATimeInOrderAndNeverWithoutAnAsker) {
  LocalAuthentication authentication(DeviceProfile{});
  EXPECT_FALSE(authentication.answerPrompt(PromptAnswer::Success)) << "no prompt is showing";

  std::vector<std::string> answered;
  // The callback copies reason because the loop variable is gone by the time a prompt is answered;
  // answered outlives both prompts and is captured by reference.
  for (std::string reason : {"first", "second"}) {
    authentication.presentPrompt({PromptSource::Policy, reason, ""},
                                 [&answered, reason](PromptAnswer) { answered.push_back(reason); });
  }
  // The count includes the prompt on show: "first" is showing and "second" is behind it, which
  // makes 2.
  EXPECT_EQ(authentication.waitingPromptCount(), 2u);
  EXPECT_EQ(authentication.showingPrompt()->reason, "first");
  // A cancelled prompt must move the queue on just as a successful one does, so the two answers
  // differ on purpose.
  ASSERT_TRUE(authentication.answerPrompt(PromptAnswer::Cancel));
  EXPECT_EQ(authentication.showingPrompt()->reason, "second");
  ASSERT_TRUE(authentication.answerPrompt(PromptAnswer::Success));
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(authentication.showingPrompt());

  // A policy the device cannot evaluate fails at once, without a prompt.
  authentication.setPasscodeSet(false);
  std::optional<Expected<void>> reply;
  authentication.evaluatePolicy(LAPolicy::DeviceOwnerAuthentication, "x", "",
                                [&](Expected<void> result) { reply.emplace(std::move(result)); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(codeOf(*reply), la_error::kPasscodeNotSet);
  EXPECT_FALSE(authentication.showingPrompt());
}

}  // namespace
}  // namespace zol
