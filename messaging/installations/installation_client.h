#pragma once
// InstallationClient: this installation's identity with the installations service for
// one instance: an identifier made on the device and registered with the service, and a
// short-lived auth token renewed when it is within an hour of expiry. One request of
// each kind (installation, token, forced token, deletion) runs at a time; callers that
// arrive meanwhile get its result. Requests are paced after failures (RequestPacing).
// When the service no longer knows the installation (401, 404) it is deleted locally
// and a new one is made and registered, once per call.
//
// Threading: call from any thread. All work runs on the client's serial queue, and
// every completion is called there exactly once. `kInstallationIdChangedNotification`
// is posted (from that queue) whenever a new identifier is stored or one is deleted.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/installations/installation_options.h"
#include "messaging/installations/installation_record.h"
#include "messaging/installations/installation_store.h"
#include "messaging/installations/installations_api.h"
#include "messaging/installations/request_pacing.h"
#include "platform/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/https.h"

namespace zol::messaging {

// User information: {"appName": the instance's internal name}.
inline constexpr std::string_view kInstallationIdChangedNotification = "installationIdChanged";

class InstallationClient : public std::enable_shared_from_this<InstallationClient> {
 public:
  template <typename T>
  using Completion = std::function<void(InstallationsResult<T>)>;

  struct Services {
    std::shared_ptr<InstallationStore> store;
    std::shared_ptr<HttpsClient> https;
    std::shared_ptr<TaskRunner> queue;
    std::shared_ptr<Clock> clock;
    NotificationCenter* notifications = nullptr;  // outlives the client
    std::optional<std::string> baseAddress;       // the device profile's network.installations
    std::string bundleIdentifier;
    std::function<double()> jitter;  // pacing jitter in [0, 1); random when empty
  };

  // Fails with the options' first problem.
  static Expected<std::shared_ptr<InstallationClient>, ServiceException> create(InstallationOptions options,
                                                                                Services services);

  void installationId(Completion<std::string> completion);
  void installationAuthToken(bool forceRefresh, Completion<InstallationAuthToken> completion);
  void discardInstallation(Completion<bool> completion);

  const InstallationOptions& options() const { return options_; }
  const RequestPacing& pacing() const { return pacing_; }
  // Wall-clock time on the platform clock, so tests move token expiry with it.
  WallTime wallNow() const;

 private:
  InstallationClient(InstallationOptions options, Services services);

  void getInstallation(Completion<InstallationRecord> completion);
  void finishInstallation(const InstallationsResult<InstallationRecord>& result);
  void startToken(bool force, int restartsLeft);
  void finishToken(bool force, const InstallationsResult<InstallationAuthToken>& result);
  void registerIfNeeded(const InstallationRecord& record, Completion<InstallationRecord> completion);
  void refreshToken(const InstallationRecord& record, Completion<InstallationRecord> completion);
  void deleteStoredInstallation();
  void finishDelete(const InstallationsResult<bool>& result);
  void runDeletionWhenIdle();
  void recordFailure(const InstallationsError& error);
  bool expiresSoon(const InstallationRecord& record) const;
  InstallationKey key() const;
  void postIdChanged();

  const InstallationOptions options_;
  Services services_;
  std::shared_ptr<InstallationsApi> api_;
  RequestPacing pacing_;
  WallTime wallOrigin_;
  TimePoint clockOrigin_;

  // Queue-only state.
  std::vector<Completion<InstallationRecord>> installationWaiters_;
  std::vector<Completion<InstallationAuthToken>> tokenWaiters_;
  std::vector<Completion<InstallationAuthToken>> forcedTokenWaiters_;
  std::vector<Completion<bool>> deleteWaiters_;
  bool deletionWaitsForIdle_ = false;
};

}  // namespace zol::messaging
