#pragma once
// The device's connection to the Apple Push Notification service, as far as one
// application sees it: registering gives the application its device token, or a
// failure, or (with no network, for example) no answer at all. Which one is the
// device's to decide: by default APNs answers with the token it keeps for this
// application on this device (made on first use, stable across runs); device control
// can set how the next registration answers instead.
//
// Thread-safe. Answers are posted to the main queue, at most once per registration.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/expected.h"
#include "platform/notifications/notification_state_store.h"

namespace zol {

// The domain and code of a registration that APNs refused.
inline constexpr std::string_view kApnsErrorDomain = "NSCocoaErrorDomain";
inline constexpr long kApnsRegistrationFailedCode = 3000;

struct ApnsAnswer {
  enum class Kind { Token, Failure, Silence };
  Kind kind = Kind::Token;
  std::string token;           // Token: the raw bytes
  std::string failureMessage;  // Failure: the error's description

  static ApnsAnswer withToken(std::string bytes) { return {Kind::Token, std::move(bytes), {}}; }
  static ApnsAnswer withFailure(std::string message) { return {Kind::Failure, {}, std::move(message)}; }
  static ApnsAnswer silence() { return {Kind::Silence, {}, {}}; }
};

class ApnsConnection {
 public:
  // A token or the refusal, as UIKit hands it on.
  using RegistrationReply = std::function<void(Expected<std::string>)>;

  ApnsConnection(std::shared_ptr<NotificationStateStore> store, std::shared_ptr<TaskRunner> mainQueue);
  ApnsConnection(const ApnsConnection&) = delete;
  ApnsConnection& operator=(const ApnsConnection&) = delete;

  // Registers the application. A token or a failure is posted to the main queue; a
  // silent answer never calls `reply`. Registration state is kept by the device.
  void registerApplication(RegistrationReply reply);
  void unregisterApplication();
  bool isRegistered() const;

  // How the next registration answers; used once.
  void setNextAnswer(ApnsAnswer answer);
  std::optional<ApnsAnswer> nextAnswer() const;
  // The token APNs keeps for this application on this device, made on first use.
  std::string deviceToken();
  // The token of the last successful registration in this run; empty when none.
  std::string registeredToken() const;

  // The pushes APNs brought in this run, oldest first, at most kMaxPushLog: one
  // record each ({"identifier", ...}), amended as the application answers.
  static constexpr std::size_t kMaxPushLog = 64;
  void recordPush(Value record);
  void amendPush(const std::string& identifier, const Value& changes);
  Value pushLog() const;

 private:
  std::shared_ptr<NotificationStateStore> store_;
  std::shared_ptr<TaskRunner> mainQueue_;
  mutable std::mutex mutex_;
  std::optional<ApnsAnswer> nextAnswer_;
  std::string registeredToken_;
  std::vector<Value> pushLog_;
};

}  // namespace zol
