#pragma once
// Local authentication of the device's owner (LocalAuthentication's LAContext) and the
// one place where authentication prompts wait for the person holding the device.
//
// The device's passcode and biometry start from the device profile and change when the
// person changes them (device control). Every prompt, whether a context evaluates a
// policy or the keychain guards an item, is queued here and shows until a device-control
// answer arrives; prompts show one at a time in the order asked.
//
// Thread-safe. Replies are called exactly once, on the thread that answers the prompt
// (the main thread under device control), or on the caller's thread when no prompt is
// needed; never while a lock of this class is held.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device_profile.h"
#include "platform/expected.h"

namespace zol {

enum class LAPolicy {
  DeviceOwnerAuthenticationWithBiometrics = 1,
  DeviceOwnerAuthentication = 2,
};

inline constexpr std::string_view kLAErrorDomain = "com.apple.LocalAuthentication";

namespace la_error {
inline constexpr long kAuthenticationFailed = -1;
inline constexpr long kUserCancel = -2;
inline constexpr long kUserFallback = -3;
inline constexpr long kSystemCancel = -4;
inline constexpr long kPasscodeNotSet = -5;
inline constexpr long kBiometryNotAvailable = -6;
inline constexpr long kBiometryNotEnrolled = -7;
inline constexpr long kBiometryLockout = -8;
}  // namespace la_error

// An Error of kLAErrorDomain with LocalAuthentication's description for `code`.
Error localAuthenticationError(long code);

// How the person answers a prompt (device control "authenticate").
enum class PromptAnswer { Success, Cancel, Fail, Fallback, Lockout };
std::optional<PromptAnswer> promptAnswerNamed(std::string_view name);

enum class PromptSource { Policy, Keychain };

struct AuthenticationPrompt {
  PromptSource source = PromptSource::Policy;
  std::string reason;         // localizedReason or kSecUseOperationPrompt
  std::string fallbackTitle;  // empty: no fallback button
};

class LocalAuthentication {
 public:
  using PromptReply = std::function<void(PromptAnswer)>;
  using EvaluationReply = std::function<void(Expected<void>)>;

  explicit LocalAuthentication(const DeviceProfile& device);
  LocalAuthentication(const LocalAuthentication&) = delete;
  LocalAuthentication& operator=(const LocalAuthentication&) = delete;

  bool passcodeSet() const;
  BiometryType biometryType() const;
  bool biometryEnrolled() const;
  void setPasscodeSet(bool set);
  void setBiometry(BiometryType type, bool enrolled);

  // canEvaluatePolicy:error: of a new context.
  Expected<void> canEvaluatePolicy(LAPolicy policy) const;
  // evaluatePolicy:localizedReason:reply: of a new context with `fallbackTitle`
  // (empty hides the button). Fails at once when the policy cannot be evaluated.
  void evaluatePolicy(LAPolicy policy, std::string reason, std::string fallbackTitle, EvaluationReply reply);

  // Queues a prompt; `reply` gets the person's answer.
  void presentPrompt(AuthenticationPrompt prompt, PromptReply reply);
  // The prompt showing now, if any.
  std::optional<AuthenticationPrompt> showingPrompt() const;
  std::size_t waitingPromptCount() const;
  // Answers the showing prompt; an error when none is showing.
  Expected<void> answerPrompt(PromptAnswer answer);

 private:
  struct Waiting {
    AuthenticationPrompt prompt;
    PromptReply reply;
  };

  mutable std::mutex mutex_;
  bool passcodeSet_;
  BiometryType biometryType_;
  bool biometryEnrolled_;
  std::deque<Waiting> prompts_;
};

}  // namespace zol
