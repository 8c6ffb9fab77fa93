/*
 * Keeps a device's passcode and biometry state and decides from it whether an authentication
 * policy can be evaluated. A request that passes becomes a prompt at the back of a queue;
 * answerPrompt later takes the front prompt and runs its reply with the answer given. Prompts are
 * therefore resolved one at a time, in the order they were presented. The device state and the
 * queue share mutex_, which is released before a reply runs.
 */
#include "platform/local_authentication.h"

#include <utility>

namespace zol {
namespace {

const char* laErrorText(long code) {
  switch (code) {
    case la_error::kAuthenticationFailed: return "Application retry limit exceeded.";
    case la_error::kUserCancel: return "Canceled by user.";
    case la_error::kUserFallback: return "Fallback authentication mechanism selected.";
    case la_error::kSystemCancel: return "Canceled by system.";
    case la_error::kPasscodeNotSet: return "Passcode not set.";
    case la_error::kBiometryNotAvailable: return "Biometry is not available on this device.";
    case la_error::kBiometryNotEnrolled: return "No identities are enrolled.";
    case la_error::kBiometryLockout: return "Biometry is locked out.";
    default: return "Authentication failed.";
  }
}

// evaluatePolicy handles Success before it asks for a code, so the 0 here never ends up in one of
// its errors.
long errorCodeFor(PromptAnswer answer) {
  switch (answer) {
    case PromptAnswer::Success: return 0;
    case PromptAnswer::Cancel: return la_error::kUserCancel;
    case PromptAnswer::Fail: return la_error::kAuthenticationFailed;
    case PromptAnswer::Fallback: return la_error::kUserFallback;
    case PromptAnswer::Lockout: return la_error::kBiometryLockout;
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; it counts as a
  // failed authentication.
  return la_error::kAuthenticationFailed;
}

}  // namespace

Error localAuthenticationError(long code) {
  return Error::make(std::string(kLAErrorDomain), code, laErrorText(code));
}

// The match is exact and case-sensitive: "cancel" gives Cancel, while "Cancel" gives nothing.
std::optional<PromptAnswer> promptAnswerNamed(std::string_view name) {
  if (name == "success") return PromptAnswer::Success;
  if (name == "cancel") return PromptAnswer::Cancel;
  if (name == "fail") return PromptAnswer::Fail;
  if (name == "fallback") return PromptAnswer::Fallback;
  if (name == "lockout") return PromptAnswer::Lockout;
  return std::nullopt;
}

LocalAuthentication::LocalAuthentication(const DeviceProfile& device)
    : passcodeSet_(device.passcodeSet),
      biometryType_(device.biometryType),
      biometryEnrolled_(device.biometryEnrolled) {}

bool LocalAuthentication::passcodeSet() const {
  std::lock_guard lock(mutex_);
  return passcodeSet_;
}

BiometryType LocalAuthentication::biometryType() const {
  std::lock_guard lock(mutex_);
  return biometryType_;
}

bool LocalAuthentication::biometryEnrolled() const {
  std::lock_guard lock(mutex_);
  return biometryEnrolled_;
}

void LocalAuthentication::setPasscodeSet(bool set) {
  std::lock_guard lock(mutex_);
  passcodeSet_ = set;
}

// Both values change under one lock, so canEvaluatePolicy cannot see the new type with the old
// enrolment.
void LocalAuthentication::setBiometry(BiometryType type, bool enrolled) {
  std::lock_guard lock(mutex_);
  biometryType_ = type;
  biometryEnrolled_ = enrolled;
}

Expected<void> LocalAuthentication::canEvaluatePolicy(LAPolicy policy) const {
  std::lock_guard lock(mutex_);
  // Biometry is only offered on a device with a passcode, as on a phone.
  if (!passcodeSet_) return unexpected(localAuthenticationError(la_error::kPasscodeNotSet));
  // Any other policy needs the passcode alone. With a passcode set and biometry present but not
  // enrolled, this policy fails with kBiometryNotEnrolled while the others pass.
  if (policy == LAPolicy::DeviceOwnerAuthenticationWithBiometrics) {
    if (biometryType_ == BiometryType::None) {
      return unexpected(localAuthenticationError(la_error::kBiometryNotAvailable));
    }
    if (!biometryEnrolled_) return unexpected(localAuthenticationError(la_error::kBiometryNotEnrolled));
  }
  return {};
}

void LocalAuthentication::evaluatePolicy(LAPolicy policy, std::string reason, std::string fallbackTitle,
                                         EvaluationReply reply) {
  // The policy is checked once, before the prompt is queued; a later change of the device state
  // leaves a waiting prompt as it is. On failure the reply runs before this call returns.
  if (auto possible = canEvaluatePolicy(policy); !possible) {
    reply(unexpected(possible.error()));
    return;
  }
  presentPrompt({PromptSource::Policy, std::move(reason), std::move(fallbackTitle)},
                [reply = std::move(reply)](PromptAnswer answer) {
                  if (answer == PromptAnswer::Success) return reply({});
                  reply(unexpected(localAuthenticationError(errorCodeFor(answer))));
                });
}

void LocalAuthentication::presentPrompt(AuthenticationPrompt prompt, PromptReply reply) {
  std::lock_guard lock(mutex_);
  prompts_.push_back({std::move(prompt), std::move(reply)});
}

std::optional<AuthenticationPrompt> LocalAuthentication::showingPrompt() const {
  std::lock_guard lock(mutex_);
  if (prompts_.empty()) return std::nullopt;
  return prompts_.front().prompt;
}

// The count includes the prompt that is showing: with three queued it is 3, not 2.
std::size_t LocalAuthentication::waitingPromptCount() const {
  std::lock_guard lock(mutex_);
  return prompts_.size();
}

Expected<void> LocalAuthentication::answerPrompt(PromptAnswer answer) {
  PromptReply reply;
  {
    std::lock_guard lock(mutex_);
    if (prompts_.empty()) return unexpected(Error::make("control", 1, "no authentication prompt is showing"));
    // The reply is moved out and its prompt removed before the call below, so the reply can
    // present a new prompt or query this object without locking mutex_ twice.
    reply = std::move(prompts_.front().reply);
    prompts_.pop_front();
  }
  reply(answer);
  return {};
}

}  // namespace zol
