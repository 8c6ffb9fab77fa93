/*
 * Keeps one installation record in the store, registers it and renews its auth token through the
 * API object. A token request runs through getInstallation, registerIfNeeded and, if needed,
 * refreshToken, and ends in finishToken. Each kind of request has a waiter list: the first waiter
 * starts the work, later ones join it, and the finish method answers them all. The lists are
 * touched only on the serial queue, so API callbacks post back to it before using any state.
 * Deletion waits until the installation and token lists are empty.
 */
#include "messaging/installations/installation_client.h"

#include "messaging/installations/installation_identifier.h"
#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Installations";
// A token with 3599 seconds left is renewed; one with exactly 3600 is still handed out.
constexpr auto kRefreshMargin = std::chrono::seconds(3600);

// Only a server response carries a status; for other failures the pacing gets none.
std::optional<long> httpStatusOf(const InstallationsError& error) {
  if (error.code != InstallationsErrorCode::ServerResponse) return std::nullopt;
  return error.httpStatus;
}

bool serviceForgotInstallation(const InstallationsError& error) {
  return error.isHttpStatus(401) || error.isHttpStatus(404);
}

}  // namespace

Expected<std::shared_ptr<InstallationClient>, ServiceException> InstallationClient::create(InstallationOptions options,
                                                                                          Services services) {
  auto valid = options.validate();
  if (!valid) return Unexpected<ServiceException>{std::move(valid).error()};
  // The constructor is private, which std::make_shared cannot reach. The client has to be owned by
  // a shared_ptr because its methods call shared_from_this.
  return std::shared_ptr<InstallationClient>(new InstallationClient(std::move(options), std::move(services)));
}

// The initializers read services_, not the parameter, which has already been moved from. This
// relies on services_ being declared before pacing_ and clockOrigin_.
InstallationClient::InstallationClient(InstallationOptions options, Services services)
    : options_(std::move(options)),
      services_(std::move(services)),
      pacing_(*services_.clock, services_.jitter),
      wallOrigin_(std::chrono::system_clock::now()),
      clockOrigin_(services_.clock->now()) {
  // The time callback holds a plain this: shared_from_this does not work inside a constructor, and
  // an owning pointer kept in api_ would form a cycle.
  api_ = std::make_shared<InstallationsApi>(InstallationsApi::Config{
      services_.baseAddress, options_.apiKey, services_.bundleIdentifier, options_.projectId, services_.https,
      services_.queue, [this] { return wallNow(); }});
}

// Adds the time elapsed on the platform clock to the wall time taken at construction: with an
// origin of 100 s and a clock now at 160 s, the result is the starting wall time plus 60 s. Later
// changes to the system time do not shift it.
WallTime InstallationClient::wallNow() const {
  return wallOrigin_ + std::chrono::duration_cast<WallTime::duration>(services_.clock->now() - clockOrigin_);
}

InstallationKey InstallationClient::key() const { return {options_.appId, options_.appName, options_.appGroupId}; }

void InstallationClient::postIdChanged() {
  if (services_.notifications)
    services_.notifications->post(kInstallationIdChangedNotification, Value{{"appName", options_.appName}});
}

// Public operations --------------------------------------------------------------------

void InstallationClient::installationId(Completion<std::string> completion) {
  services_.queue->post([self = shared_from_this(), completion = std::move(completion)] {
    self->getInstallation([self, completion](InstallationsResult<InstallationRecord> record) {
      if (!record) return completion(failed(std::move(record).error()));
      // Answered before the token is requested, so a slow or failed token fetch cannot affect the
      // identifier.
      completion(record->installationId);
      // Have a token ready by the time it is asked for; nobody waits on this one.
      self->installationAuthToken(false, [](InstallationsResult<InstallationAuthToken>) {});
    });
  });
}

void InstallationClient::installationAuthToken(bool forceRefresh, Completion<InstallationAuthToken> completion) {
  services_.queue->post([self = shared_from_this(), forceRefresh, completion = std::move(completion)] {
    // A plain request is answered by a forced one already under way.
    const bool force = forceRefresh || !self->forcedTokenWaiters_.empty();
    // A forced request does not join a plain one under way, since that one may be answered with
    // the stored token; it starts its own run.
    auto& waiters = force ? self->forcedTokenWaiters_ : self->tokenWaiters_;
    waiters.push_back(std::move(completion));
    if (waiters.size() == 1) self->startToken(force, 1);
  });
}

void InstallationClient::discardInstallation(Completion<bool> completion) {
  services_.queue->post([self = shared_from_this(), completion = std::move(completion)] {
    // A call that arrives while a deletion is waiting or running joins it and gets the same
    // result.
    self->deleteWaiters_.push_back(std::move(completion));
    if (self->deleteWaiters_.size() > 1) return;
    self->deletionWaitsForIdle_ = true;
    self->runDeletionWhenIdle();
  });
}

// Getting the installation --------------------------------------------------------------

void InstallationClient::getInstallation(Completion<InstallationRecord> completion) {
  // The waiter is queued before the store is read because finishInstallation answers whatever is
  // in the list, even when the result is ready at once.
  installationWaiters_.push_back(std::move(completion));
  if (installationWaiters_.size() > 1) return;

  auto stored = services_.store->read(key());
  if (!stored) return finishInstallation(failed(std::move(stored).error()));
  if (*stored) return finishInstallation(std::move(**stored));

  // Nothing usable is stored: this installation starts a new identity.
  InstallationRecord record;
  record.appId = options_.appId;
  record.appName = options_.appName;
  record.installationId = generateInstallationIdentifier();
  record.status = RegistrationStatus::Unregistered;
  // Saved before registration is attempted, so a failed registration is later retried with the
  // same identifier.
  auto saved = services_.store->save(record, options_.appGroupId);
  if (!saved) return finishInstallation(failed(std::move(saved).error()));
  postIdChanged();
  finishInstallation(record);
}

void InstallationClient::finishInstallation(const InstallationsResult<InstallationRecord>& result) {
  // The list is emptied before the callbacks run, so one that asks again starts a new fetch
  // instead of joining a finished one.
  auto waiters = std::move(installationWaiters_);
  installationWaiters_.clear();
  for (auto& waiter : waiters) waiter(result);
  runDeletionWhenIdle();
}

// Auth tokens ---------------------------------------------------------------------------

void InstallationClient::startToken(bool force, int restartsLeft) {
  auto self = shared_from_this();
  auto fail = [self, force, restartsLeft](const InstallationsError& error) {
    if (serviceForgotInstallation(error) && restartsLeft > 0) {
      self->deleteStoredInstallation();
      return self->startToken(force, restartsLeft - 1);
    }
    self->finishToken(force, failed(error));
  };
  getInstallation([self, force, fail](InstallationsResult<InstallationRecord> record) {
    if (!record) return fail(record.error());
    self->registerIfNeeded(*record, [self, force, fail](InstallationsResult<InstallationRecord> registered) {
      if (!registered) return fail(registered.error());
      // Only a plain request can be answered from the stored record; a forced one always goes on
      // to the service. The dereference is sound because expiresSoon is true when there is no
      // token.
      if (!force && !self->expiresSoon(*registered)) return self->finishToken(force, *registered->authToken);
      self->refreshToken(*registered, [self, force, fail](InstallationsResult<InstallationRecord> refreshed) {
        if (!refreshed) return fail(refreshed.error());
        self->finishToken(force, *refreshed->authToken);
      });
    });
  });
}

void InstallationClient::finishToken(bool force, const InstallationsResult<InstallationAuthToken>& result) {
  auto& list = force ? forcedTokenWaiters_ : tokenWaiters_;
  auto waiters = std::move(list);
  list.clear();
  for (auto& waiter : waiters) waiter(result);
  runDeletionWhenIdle();
}

bool InstallationClient::expiresSoon(const InstallationRecord& record) const {
  return !record.authToken || record.authToken->expirationDate - wallNow() < kRefreshMargin;
}

// Passes a registered record straight through, without a request or a pacing check. While pacing
// holds requests back, the caller gets tooManyRequests at once rather than a delayed attempt.
void InstallationClient::registerIfNeeded(const InstallationRecord& record, Completion<InstallationRecord> completion) {
  if (record.isRegistered()) return completion(record);
  if (!pacing_.requestAllowed()) return completion(failed(InstallationsError::tooManyRequests()));
  auto self = shared_from_this();
  api_->registerInstallation(record, [self, record, completion = std::move(completion)](
                                         InstallationsResult<InstallationRecord> registered) {
    // The API's answer is moved onto the client's queue, where pacing, store and waiters may be
    // used.
    self->services_.queue->post([self, record, completion, registered = std::move(registered)] {
      if (!registered) {
        const InstallationsError& error = registered.error();
        self->recordFailure(error);
        if (error.isHttpStatus(400) || error.isHttpStatus(403) || error.isHttpStatus(404))
          log::error(kLogCategory,
                     "Installation registration failed with HTTP " + std::to_string(error.httpStatus) +
                         ": check the service configuration (GoogleService-Info.plist or the options given to "
                         "configureApp)");
        return completion(failed(error));
      }
      self->pacing_.recordSuccess();
      auto saved = self->services_.store->save(*registered, self->options_.appGroupId);
      // A failed save is reported as an error even though the service accepted the registration.
      if (!saved) return completion(failed(saved.error()));
      // The service may answer with a different identifier from the one sent; listeners are told
      // only then.
      if (registered->installationId != record.installationId) self->postIdChanged();
      completion(*registered);
    });
  });
}

void InstallationClient::refreshToken(const InstallationRecord& record, Completion<InstallationRecord> completion) {
  if (!pacing_.requestAllowed()) return completion(failed(InstallationsError::tooManyRequests()));
  auto self = shared_from_this();
  api_->refreshAuthToken(record, [self, completion = std::move(completion)](InstallationsResult<InstallationRecord> refreshed) {
    self->services_.queue->post([self, completion, refreshed = std::move(refreshed)] {
      if (!refreshed) {
        self->recordFailure(refreshed.error());
        return completion(failed(refreshed.error()));
      }
      self->pacing_.recordSuccess();
      auto saved = self->services_.store->save(*refreshed, self->options_.appGroupId);
      if (!saved) return completion(failed(saved.error()));
      completion(*refreshed);
    });
  });
}

void InstallationClient::recordFailure(const InstallationsError& error) { pacing_.recordFailure(httpStatusOf(error)); }

void InstallationClient::deleteStoredInstallation() {
  auto removed = services_.store->remove(key());
  // A failed removal is logged, not returned, as the caller goes on to restart the token request.
  if (!removed) log::error(kLogCategory, "Cannot remove the stored installation: " + removed.error().reason);
  postIdChanged();
}

// Deletion ------------------------------------------------------------------------------

void InstallationClient::runDeletionWhenIdle() {
  if (!deletionWaitsForIdle_) return;
  if (!installationWaiters_.empty() || !tokenWaiters_.empty() || !forcedTokenWaiters_.empty()) return;
  // Cleared before the work starts, so requests finishing during the deletion do not start a
  // second one.
  deletionWaitsForIdle_ = false;

  auto stored = services_.store->read(key());
  if (!stored) return finishDelete(failed(std::move(stored).error()));
  if (!*stored) return finishDelete(failed(InstallationsError::notFound(options_.appId, options_.appName)));
  const InstallationRecord record = **stored;
  auto self = shared_from_this();
  auto removeLocally = [self] {
    auto removed = self->services_.store->remove(self->key());
    if (!removed) return self->finishDelete(failed(std::move(removed).error()));
    self->postIdChanged();
    self->finishDelete(true);
  };
  // The service has no registration to delete for this record, so no request is sent.
  if (!record.isRegistered()) return removeLocally();
  // The local record goes only after the service has confirmed or answered 404. On any other error
  // it stays, and a later call can try again.
  api_->deleteInstallation(record, [self, removeLocally](InstallationsResult<bool> deleted) {
    self->services_.queue->post([self, removeLocally, deleted = std::move(deleted)] {
      // The service no longer knowing it is what deletion wants.
      if (!deleted && !deleted.error().isHttpStatus(404)) return self->finishDelete(failed(deleted.error()));
      removeLocally();
    });
  });
}

void InstallationClient::finishDelete(const InstallationsResult<bool>& result) {
  auto waiters = std::move(deleteWaiters_);
  deleteWaiters_.clear();
  for (auto& waiter : waiters) waiter(result);
}

}  // namespace zol::messaging
