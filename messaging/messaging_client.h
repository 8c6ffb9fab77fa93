#pragma once
// The messaging client of the default instance: its sender and application
// identifiers, the APNs token with its type, and the auto-init switch. Created with the
// default instance and dropped when that instance is deleted. Device registration
// builds on it (token requests start from autoInitChanged and the installation client).
// Thread-safe.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "messaging/service_rejection.h"
#include "platform/expected.h"
#include "platform/foundation/user_defaults.h"

namespace zol::messaging {

class AppConfiguration;
class InstallationClient;

inline constexpr std::string_view kMessagingExceptionName = "com.zol.messaging.configuration";
inline constexpr std::string_view kMissingSenderIdReason =
    "The messaging client cannot be configured without a sender identifier (GCM_SENDER_ID).";
// Standard user defaults key of the auto-init switch.
inline constexpr std::string_view kAutoInitEnabledKey = "com.zol.messaging.auto-init-enabled";

enum class ApnsTokenType { Unknown, Sandbox, Production };

class MessagingClient {
 public:
  struct Config {
    std::string senderId;
    std::string appId;
    UserDefaults& standardDefaults;
    const AppConfiguration& configuration;
    // The default instance's data-collection switch, read when nothing else decides.
    std::function<bool()> dataCollectionEnabled;
    std::shared_ptr<InstallationClient> installations;
  };

  // Fails with kMissingSenderIdReason when the sender identifier is empty.
  static Expected<std::shared_ptr<MessagingClient>, ServiceException> create(Config config);

  const std::string& senderId() const { return senderId_; }
  const std::string& appId() const { return appId_; }
  const std::shared_ptr<InstallationClient>& installations() const { return installations_; }

  void setApnsToken(std::string tokenBytes, ApnsTokenType type);
  std::optional<std::string> apnsToken() const;
  ApnsTokenType apnsTokenType() const;

  // The stored switch, else Info.plist's FirebaseMessagingAutoInitEnabled, else the
  // default instance's data-collection switch.
  bool autoInitEnabled() const;
  // Stores the switch; `autoInitTurnedOn` runs when it goes from off to on.
  void setAutoInitEnabled(bool enabled);
  void setAutoInitTurnedOnHandler(std::function<void()> handler);

 private:
  explicit MessagingClient(Config config);

  const std::string senderId_;
  const std::string appId_;
  UserDefaults& standardDefaults_;
  const AppConfiguration& configuration_;
  std::function<bool()> dataCollectionEnabled_;
  std::shared_ptr<InstallationClient> installations_;

  mutable std::mutex mutex_;
  std::optional<std::string> apnsToken_;
  ApnsTokenType apnsTokenType_ = ApnsTokenType::Unknown;
  std::function<void()> autoInitTurnedOn_;
};

}  // namespace zol::messaging
