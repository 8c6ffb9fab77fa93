#pragma once
// RegistrationClient: makes this installation of the application addressable by the
// messaging service. It checks the device in, fetches registration tokens per sender
// bound to the APNs token and the installation identity, keeps them while they are
// fresh (7 days, same application version and identifier, installation, locale and APNs
// token), deletes them on request, keeps the default token (the configured sender's,
// scope "*") current, and sends topic changes through a stored list that survives
// restarts and network loss.
//
// Threading: call from any thread. The work runs on the registration queue; token
// fetches and deletions run one at a time. Every completion, and defaultTokenChanged,
// is called on the main queue exactly once. Errors are of kMessagingClientErrorDomain
// (see registration_error.h), network failures of the HTTPS client's domain.
//
// Nothing secret (device secret, tokens) is logged.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "messaging/registration/apns_info.h"
#include "messaging/registration/checkin_service.h"
#include "messaging/registration/registration_repeats.h"
#include "messaging/registration/serial_operations.h"
#include "messaging/registration/token_requests.h"
#include "messaging/registration/token_store.h"
#include "messaging/registration/topic_queue.h"
#include "platform/device_profile.h"
#include "platform/foundation/notification_center.h"

namespace zol::messaging {

class AppConfiguration;
class InstallationClient;

class RegistrationClient : public std::enable_shared_from_this<RegistrationClient> {
 public:
  using TokenCompletion = std::function<void(Expected<std::string>)>;
  // None on success.
  using Completion = std::function<void(std::optional<Error>)>;
  using DefaultTokenHandler = std::function<void(std::optional<std::string>)>;

  struct Config {
    std::string senderId;  // the default token's sender
    std::string appId;     // sent as "gmp_app_id"
    const AppConfiguration& configuration;  // bundle identifier, version, GoogleService-Info.plist
    const DeviceProfile& device;
    std::filesystem::path bundlePath;  // where embedded.mobileprovision is looked for
    std::function<bool()> autoInitEnabled;
  };

  struct Services {
    std::shared_ptr<TaskRunner> queue;  // the registration queue
    std::shared_ptr<TaskRunner> mainQueue;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<HttpsClient> https;  // check-in and tokens
    HttpsLanes::MakeClient makeTopicClient;
    std::shared_ptr<Keychain> keychain;
    UserDefaults& standardDefaults;
    NotificationCenter& notifications;  // network reachability
    std::shared_ptr<InstallationClient> installations;  // 504 without
    std::shared_ptr<RegistrationRepeats> repeats;       // the process's
    std::optional<std::string> serviceAddress;          // the device profile's network.messaging
    std::filesystem::path storageDirectory;             // the check-in file's directory
  };

  static std::shared_ptr<RegistrationClient> create(Config config, Services services);
  ~RegistrationClient();
  RegistrationClient(const RegistrationClient&) = delete;
  RegistrationClient& operator=(const RegistrationClient&) = delete;

  // Clears a check-in left by an earlier installation, restores the topic list and
  // applies the start-up refresh policy to the stored tokens.
  void start();

  void obtainSenderToken(std::string sender, TokenCompletion completion);
  void revokeSenderToken(std::string sender, Completion completion);
  // The default token in memory, else the stored one; with neither, a request for it
  // starts in the background (when a sender is configured).
  std::optional<std::string> cachedDefaultToken();
  // Empty bytes and the current bytes are ignored.
  void supplyPushToken(std::string tokenBytes, ApnsTokenType type);
  void addTopicSubscription(std::string topic, Completion completion);
  void dropTopicSubscription(std::string topic, Completion completion);

  // Called on the main queue with the new default token, or none once it is deleted.
  void setDefaultTokenChangedHandler(DefaultTokenHandler handler);

 private:
  using QueueTokenCompletion = std::function<void(Expected<std::string>)>;

  RegistrationClient(Config config, Services services);
  void attach();

  // Queue-only from here.
  void startOnQueue();
  void clearCheckinOfEarlierInstallation();
  void applyRefreshPolicy(const std::string& installationId, const std::optional<std::string>& storedLocale);
  void requestToken(const std::string& sender, const std::string& scope, std::optional<ApnsInfo> apns,
                    QueueTokenCompletion completion);
  void fetchToken(TokenFetch fetch, QueueTokenCompletion completion);
  void deleteToken(TokenDeletion deletion, std::function<void(Expected<void>)> completion);
  void withCheckinAndAuth(std::function<void(Expected<TokenRequestContext>)> next);
  void changeTopic(std::string topic, TopicAction action, Completion completion);
  void supplyOnQueue(std::string tokenBytes, ApnsTokenType type);
  void keepDefaultTokenCurrent(std::optional<std::string> token);
  bool detectedSandbox();
  TokenContext tokenContext(const std::string& installationId, const std::optional<std::string>& storedLocale) const;
  TokenRecord recordFor(const TokenFetch& fetch, const std::string& token) const;
  std::string appVersion() const;
  std::string configuredAppId() const;
  CheckinDevice checkinDevice() const;
  bool isDefault(const std::string& sender, const std::string& scope) const;

  template <typename Result>
  void onMain(std::function<void(Result)> completion, Result result);

  const Config config_;
  Services services_;
  std::shared_ptr<const WallClock> wallClock_;
  std::shared_ptr<const ServiceEndpoints> endpoints_;
  std::shared_ptr<TokenStore> tokens_;
  std::shared_ptr<CheckinService> checkin_;
  std::shared_ptr<SerialOperations> operations_;
  std::shared_ptr<TopicQueue> topics_;
  NotificationCenter::Observation reachabilityObservation_;

  // Queue-only state.
  std::optional<ApnsInfo> apns_;
  std::optional<bool> sandbox_;
  bool renewDefaultWithApnsToken_ = false;  // a stale default token was kept at start

  mutable std::mutex mutex_;
  std::optional<std::string> defaultToken_;
  DefaultTokenHandler defaultTokenChanged_;
};

}  // namespace zol::messaging
