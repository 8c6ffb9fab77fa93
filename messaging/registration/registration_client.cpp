/*
 * Turns calls from any thread into steps on the registration queue, where stored tokens are
 * judged, fetched, deleted and tied to the current APNs token. A token request goes through
 * requestToken, which answers from the store when it can and otherwise hands over to fetchToken,
 * which shares one serial lane with deleteToken. Answers from the installation and HTTPS clients
 * are posted back to the queue before they touch shared state. The default token and its handler
 * are guarded by a mutex instead, and a change of that token also wakes the topic queue.
 */
#include "messaging/registration/registration_client.h"

#include <utility>

#include "messaging/app_configuration.h"
#include "messaging/installations/installation_client.h"
#include "messaging/registration/registration_locale.h"
#include "messaging/registration/sandbox_detection.h"
#include "platform/log.h"
#include "platform/network_reachability.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";

}  // namespace

// Two steps, because weak_from_this gives an empty pointer until a shared_ptr owns the object:
// called from the constructor, attach would leave its callbacks without a client.
std::shared_ptr<RegistrationClient> RegistrationClient::create(Config config, Services services) {
  std::shared_ptr<RegistrationClient> client(new RegistrationClient(std::move(config), std::move(services)));
  client->attach();
  return client;
}

// Several members are built from services_, which works because services_ is declared before them;
// members are initialised in the order of declaration, not of this list.
RegistrationClient::RegistrationClient(Config config, Services services)
    : config_(std::move(config)),
      services_(std::move(services)),
      wallClock_(std::make_shared<WallClock>(services_.clock)),
      endpoints_(std::make_shared<ServiceEndpoints>(services_.serviceAddress)),
      tokens_(std::make_shared<TokenStore>(services_.keychain)),
      operations_(std::make_shared<SerialOperations>(services_.queue)) {}

RegistrationClient::~RegistrationClient() = default;

void RegistrationClient::attach() {
  // The check-in and the topic list outlive a request's answer, which may arrive after
  // this client is gone: they reach it only through a weak pointer.
  std::weak_ptr<RegistrationClient> weakSelf = weak_from_this();
  checkin_ = std::make_shared<CheckinService>(CheckinService::Parts{
      services_.queue, services_.https, endpoints_,
      std::make_shared<CheckinStore>(services_.keychain, services_.storageDirectory), services_.standardDefaults,
      wallClock_, [weakSelf] {
        auto self = weakSelf.lock();
        return self ? self->checkinDevice() : CheckinDevice{};
      }});
  topics_ = std::make_shared<TopicQueue>(TopicQueue::Parts{
      services_.queue, services_.mainQueue,
      std::make_shared<HttpsLanes>(kTopicRequestsAtOnce, services_.makeTopicClient), endpoints_,
      services_.standardDefaults, wallClock_,
      [weakSelf]() -> std::optional<std::string> {
        auto self = weakSelf.lock();
        if (!self) return std::nullopt;
        std::lock_guard lock(self->mutex_);
        return self->defaultToken_;
      },
      [weakSelf] {
        auto self = weakSelf.lock();
        return self ? self->checkin_->current() : CheckinRecord{};
      },
      config_.configuration.bundleIdentifier(),
      [weakSelf] {
        auto self = weakSelf.lock();
        return self ? self->appVersion() : std::string();
      }});
  // Only a change to reachable matters here, and a notification without that flag counts as
  // unreachable. The resume is posted so that it runs on the registration queue. The observation
  // is kept in a member for the life of the client.
  reachabilityObservation_ = services_.notifications.addObserver(
      std::string(kNetworkReachabilityChangedNotification), [weakSelf](const Notification& note) {
        if (!note.userInfo.is_object() || !note.userInfo.value("reachable", false)) return;
        if (auto self = weakSelf.lock()) self->services_.queue->post([self] { self->topics_->resume(); });
      });
}

template <typename Result>
void RegistrationClient::onMain(std::function<void(Result)> completion, Result result) {
  if (!completion) return;
  services_.mainQueue->post([completion = std::move(completion), result = std::move(result)] { completion(result); });
}

// What the requests are made of -----------------------------------------------------

std::string RegistrationClient::appVersion() const {
  // A missing or non-text version becomes an empty string, and that is what gets stored with a
  // token and compared later.
  const Value& info = config_.configuration.info();
  auto version = info.find("CFBundleShortVersionString");
  return version != info.end() && version->is_string() ? version->get<std::string>() : std::string();
}

// Read from the default options, not from config_.appId, which goes into the token request.
// recordFor stores this value and tokenContext supplies it for the freshness check, so both must
// keep using the same source.
std::string RegistrationClient::configuredAppId() const {
  const auto& options = config_.configuration.defaultOptions();
  return options ? options->text(option_keys::kAppId).value_or("") : std::string();
}

CheckinDevice RegistrationClient::checkinDevice() const {
  return CheckinDevice{config_.device.model, config_.device.systemVersion,
                       registrationLocale(config_.device.preferredLanguages), config_.device.timeZone};
}

bool RegistrationClient::isDefault(const std::string& sender, const std::string& scope) const {
  return sender == config_.senderId && scope == kDefaultTokenScope;
}

// Puts the locale of the last stored check-in beside the current one, so that isFresh can notice a
// changed language. The caller has to read storedLocale before any new check-in overwrites it.
TokenContext RegistrationClient::tokenContext(const std::string& installationId,
                                              const std::optional<std::string>& storedLocale) const {
  return TokenContext{installationId, appVersion(), configuredAppId(), storedLocale, checkinDevice().locale,
                      wallClock_->millisecondsSince1970()};
}

// Version, identifier and time are taken when the answer arrives, but the APNs data is what the
// request carried. If the APNs token changed in the meantime, the record shows the old one and
// requestToken will not reuse it for the new one.
TokenRecord RegistrationClient::recordFor(const TokenFetch& fetch, const std::string& token) const {
  return TokenRecord{fetch.sender,       fetch.scope, token, appVersion(), configuredAppId(),
                     fetch.apns, wallClock_->millisecondsSince1970()};
}

// Detection runs at most once per client; later calls return the remembered result.
bool RegistrationClient::detectedSandbox() {
  if (!sandbox_) sandbox_ = detectApnsSandbox(config_.bundlePath, config_.device.appStore);
  return *sandbox_;
}

// Start ---------------------------------------------------------------------------------

void RegistrationClient::start() {
  services_.queue->post([self = shared_from_this()] { self->startOnQueue(); });
}

void RegistrationClient::startOnQueue() {
  topics_->restore();
  // Has to come before load, or the check-in service could pick up the credentials that are about
  // to be removed.
  clearCheckinOfEarlierInstallation();
  checkin_->load();

  // Without a stored default token, one is requested only when automatic setup is switched on and
  // an APNs token is there, since requestToken would fail at once without it. A missing
  // autoInitEnabled function counts as off.
  if (!tokens_->find(config_.senderId, std::string(kDefaultTokenScope))) {
    if (config_.autoInitEnabled && config_.autoInitEnabled() && apns_)
      requestToken(config_.senderId, std::string(kDefaultTokenScope), apns_, {});
    return;
  }
  // With no installation identity there is nothing to judge the tokens against, so the stored
  // default token is announced as it is.
  if (!services_.installations) return keepDefaultTokenCurrent(cachedDefaultToken());
  // Judged with the locale stored before anything checks in again.
  const auto storedLocale = checkin_->storedLocale();
  services_.installations->installationId([self = shared_from_this(), storedLocale](InstallationsResult<std::string> id) {
    self->services_.queue->post([self, storedLocale, id = std::move(id)] {
      if (id)
        self->applyRefreshPolicy(*id, storedLocale);
      else
        log::warning(kLogCategory, "Cannot judge the stored tokens without the installation: " + id.error().reason);
      // Runs after a failed identifier too. A stale default token is still in the store at this
      // point, so it is announced now and replaced when the new one arrives.
      self->keepDefaultTokenCurrent(self->cachedDefaultToken());
    });
  });
}

// Keychain entries can outlive the removal of an application while its files do not, so a missing
// check-in file means that credentials still in the keychain belong to an earlier installation. On
// a first installation there are none, and the method ends without a request.
void RegistrationClient::clearCheckinOfEarlierInstallation() {
  CheckinStore store(services_.keychain, services_.storageDirectory);
  if (store.fileExists()) return;
  // Loaded before the removal, because the deletion request below has to be made with these
  // credentials.
  const CheckinRecord earlier = store.load();
  if (auto removed = store.remove(); !removed)
    log::warning(kLogCategory, "Cannot remove the check-in of an earlier installation: " + removed.error().describe());
  if (!earlier.hasCredentials()) return;
  // The service drops every registration the earlier installation made.
  auto address = endpoints_->token();
  if (!address) return;
  TokenRequestContext context{*address, config_.device.systemVersion, config_.configuration.bundleIdentifier(),
                              appVersion(), earlier, std::nullopt};
  // Sent directly instead of through deleteToken, which would check the device in and use the new
  // credentials. Nobody waits for the outcome, so a failure is only logged and start-up goes on.
  services_.https->send(tokenDeletionRequest(context, TokenDeletion{std::nullopt, std::nullopt, "", true}),
                        [](Expected<HttpResponse> response) {
                          Expected<void> result = response ? readDeletionAnswer(response->body)
                                                           : Expected<void>(unexpected(response.error()));
                          if (!result)
                            log::warning(kLogCategory, "The earlier installation's registrations were not deleted: " +
                                                           result.error().describe());
                        });
}

// Stale tokens of other senders and scopes are removed at once and come back only when asked for.
// A stale default token stays stored until its replacement is saved, so cachedDefaultToken still
// has something to return.
void RegistrationClient::applyRefreshPolicy(const std::string& installationId,
                                            const std::optional<std::string>& storedLocale) {
  const TokenContext context = tokenContext(installationId, storedLocale);
  bool staleDefault = false;
  for (const auto& record : tokens_->all()) {
    if (isFresh(record, context)) continue;
    if (isDefault(record.sender, record.scope)) {
      staleDefault = true;
      continue;
    }
    if (auto removed = tokens_->remove(record.sender, record.scope); !removed)
      log::warning(kLogCategory, "Cannot remove a stale token: " + removed.error().describe());
  }
  if (!staleDefault) return;
  // Without an APNs token the request would fail, so the renewal is noted for supplyOnQueue to
  // pick up.
  if (apns_)
    requestToken(config_.senderId, std::string(kDefaultTokenScope), apns_, {});
  else
    renewDefaultWithApnsToken_ = true;
}

// Tokens --------------------------------------------------------------------------------

void RegistrationClient::obtainSenderToken(std::string sender, TokenCompletion completion) {
  services_.queue->post([self = shared_from_this(), sender = std::move(sender), completion = std::move(completion)] {
    self->requestToken(sender, std::string(kDefaultTokenScope), self->apns_,
                       [self, completion](Expected<std::string> token) { self->onMain(completion, std::move(token)); });
  });
}

// Checks its inputs first, then checks the device in, asks for the installation identifier and
// only then decides between the stored token and a fetch. The completion may be empty, as in the
// background renewals, so it is tested before each call; it runs on the registration queue, and
// callers that serve the application add onMain themselves.
void RegistrationClient::requestToken(const std::string& sender, const std::string& scope,
                                      std::optional<ApnsInfo> apns, QueueTokenCompletion completion) {
  // Holds the completion by reference, so it may only be used before this function returns; the
  // callbacks below copy the completion instead.
  auto fail = [&completion](Error error) {
    if (completion) completion(unexpected(std::move(error)));
  };
  if (sender.empty()) return fail(registration_errors::missingSenderForFetch());
  if (!apns) return fail(registration_errors::missingApnsToken());
  if (scope.empty()) return fail(registration_errors::missingCriticalInfo(RegistrationErrorCode::MissingScope));
  if (!services_.installations)
    return fail(registration_errors::missingCriticalInfo(RegistrationErrorCode::MissingInstallations));

  // The installation identifier is left empty here and filled in once it is known. An empty app id
  // is passed on as absent.
  TokenFetch fetch{sender, scope, "", apns, config_.appId.empty() ? std::nullopt : std::optional(config_.appId)};
  // Freshness is judged with the locale stored before this check-in, which stores the
  // current one: a changed language must not make an old token look fresh.
  const auto storedLocale = checkin_->storedLocale();
  auto self = shared_from_this();
  checkin_->ensure([self, fetch, storedLocale, completion](Expected<CheckinRecord> checkin) mutable {
    if (!checkin) {
      if (completion) completion(unexpected(checkin.error()));
      return;
    }
    self->services_.installations->installationId(
        [self, fetch, storedLocale, completion](InstallationsResult<std::string> id) mutable {
          self->services_.queue->post([self, fetch, storedLocale, completion, id = std::move(id)]() mutable {
            if (!id) {
              if (completion) completion(unexpected(id.error().toError()));
              return;
            }
            fetch.installationId = *id;
            auto cached = self->tokens_->find(fetch.sender, fetch.scope);
            // The APNs data is compared apart from the freshness: a token saved a day ago under
            // the same version, locale and installation is still fetched again if it was bound to
            // another APNs token.
            if (cached && cached->apns == fetch.apns && isFresh(*cached, self->tokenContext(*id, storedLocale))) {
              // A stored token may not have been announced yet in this run; if it has, this call
              // changes nothing.
              if (self->isDefault(fetch.sender, fetch.scope)) self->keepDefaultTokenCurrent(cached->token);
              if (completion) completion(cached->token);
              return;
            }
            self->fetchToken(std::move(fetch), std::move(completion));
          });
        });
  });
}

// Gathers what a token request needs and calls next with either a full context or an error. The
// installation client must exist: requestToken and revokeSenderToken check for it before their
// work gets here.
void RegistrationClient::withCheckinAndAuth(std::function<void(Expected<TokenRequestContext>)> next) {
  auto self = shared_from_this();
  checkin_->ensure([self, next = std::move(next)](Expected<CheckinRecord> checkin) {
    // A failed check-in and one without credentials are reported as the same error, because
    // neither can authenticate a request.
    if (!checkin || !checkin->hasCredentials()) return next(unexpected(registration_errors::checkinBeforeTokenFailed()));
    auto address = self->endpoints_->token();
    if (!address) return next(unexpected(address.error()));
    TokenRequestContext context{*address, self->config_.device.systemVersion,
                                self->config_.configuration.bundleIdentifier(), self->appVersion(), *checkin,
                                std::nullopt};
    self->services_.installations->installationAuthToken(
        false, [self, next, context](InstallationsResult<InstallationAuthToken> auth) mutable {
          // Back to the queue before next runs, since next goes on to build and send the request.
          self->services_.queue->post([next, context, auth = std::move(auth)]() mutable {
            if (!auth) return next(unexpected(auth.error().toError()));
            context.installationAuthToken = auth->token;
            next(std::move(context));
          });
        });
  });
}

// Occupies the serial lane from the check-in until the answer is handled, so no other fetch or
// deletion overlaps it. The store is not looked at again here; requestToken has already done that.
void RegistrationClient::fetchToken(TokenFetch fetch, QueueTokenCompletion completion) {
  auto self = shared_from_this();
  operations_->enqueue([self, fetch = std::move(fetch), completion](std::function<void()> finished) {
    // The lane is released before the completion runs, so work started by the completion can take
    // its turn. Each way out has to call finished once, or the operations behind this one would
    // keep waiting.
    auto finish = [self, completion, finished](Expected<std::string> result) {
      finished();
      if (completion) completion(std::move(result));
    };
    self->withCheckinAndAuth([self, fetch, completion, finished, finish](Expected<TokenRequestContext> context) {
      if (!context) return finish(unexpected(context.error()));
      self->services_.https->send(
          tokenFetchRequest(*context, fetch),
          [self, fetch, completion, finished, finish](Expected<HttpResponse> response) {
            self->services_.queue->post([self, fetch, completion, finished, finish, response = std::move(response)] {
              if (!response) return finish(unexpected(response.error()));
              FetchAnswer answer = readFetchAnswer(response->body);
              switch (answer.kind) {
                case FetchAnswer::Kind::Token: {
                  // A token that cannot be stored is still announced and returned. It is then
                  // missing from the store, so the next requestToken fetches again.
                  if (auto saved = self->tokens_->save(self->recordFor(fetch, answer.token)); !saved)
                    log::warning(kLogCategory, "Cannot store a token: " + saved.error().describe());
                  if (self->isDefault(fetch.sender, fetch.scope)) self->keepDefaultTokenCurrent(answer.token);
                  return finish(answer.token);
                }
                // The service wants the request repeated. The shared repeats object gives the
                // delay, and when it gives none the fetch ends with an error.
                case FetchAnswer::Kind::PhoneRegistrationError: {
                  auto delay = self->services_.repeats->next();
                  if (!delay) return finish(unexpected(registration_errors::invalidFetchResponse()));
                  log::warning(kLogCategory, "The service asked to repeat the token request in " +
                                                 std::to_string(delay->count()) + " s");
                  // Only the lane is released here, not the completion: with a delay of 30 s,
                  // other fetches and deletions can run during those 30 s. The repeated fetch then
                  // joins the lane anew with the same completion, and gathers check-in and
                  // authorisation afresh.
                  finished();
                  self->services_.queue->postDelayed([self, fetch, completion] { self->fetchToken(fetch, completion); },
                                                     *delay);
                  return;
                }
                case FetchAnswer::Kind::Failed:
                  return finish(unexpected(answer.error));
              }
            });
          });
    });
  });
}

// Removes the token locally first and then asks the service to delete it. A missing installation
// client and a failed identifier give the same error, and in both cases the stored token is left
// alone.
void RegistrationClient::revokeSenderToken(std::string sender, Completion completion) {
  services_.queue->post([self = shared_from_this(), sender = std::move(sender), completion = std::move(completion)] {
    if (sender.empty())
      return self->onMain(completion, std::optional<Error>(registration_errors::missingSenderForDelete()));
    if (!self->services_.installations)
      return self->onMain(completion, std::optional<Error>(registration_errors::installationIdUnavailable()));
    self->services_.installations->installationId([self, sender, completion](InstallationsResult<std::string> id) {
      self->services_.queue->post([self, sender, completion, id = std::move(id)] {
        if (!id) return self->onMain(completion, std::optional<Error>(registration_errors::installationIdUnavailable()));
        const std::string scope(kDefaultTokenScope);
        // Done before the service is asked, so the token cannot be served from the store while the
        // deletion is under way. A failed removal is logged and the deletion still goes ahead.
        if (auto removed = self->tokens_->remove(sender, scope); !removed)
          log::warning(kLogCategory, "Cannot remove a stored token: " + removed.error().describe());
        self->deleteToken(TokenDeletion{sender, scope, *id, false}, [self, sender, scope, completion](Expected<void> done) {
          // The default token is withdrawn whether or not the service agreed, because the local
          // copy was given up above. The caller still learns of the service's error.
          if (self->isDefault(sender, scope)) self->keepDefaultTokenCurrent(std::nullopt);
          self->onMain(completion, done ? std::nullopt : std::optional<Error>(done.error()));
        });
      });
    });
  });
}

// Shares the lane with fetchToken and releases it in the same order. Unlike there, the completion
// is called without a test and must not be empty.
void RegistrationClient::deleteToken(TokenDeletion deletion, std::function<void(Expected<void>)> completion) {
  auto self = shared_from_this();
  operations_->enqueue([self, deletion = std::move(deletion), completion](std::function<void()> finished) {
    auto finish = [completion, finished](Expected<void> result) {
      finished();
      completion(std::move(result));
    };
    self->withCheckinAndAuth([self, deletion, finish](Expected<TokenRequestContext> context) {
      if (!context) return finish(unexpected(context.error()));
      self->services_.https->send(tokenDeletionRequest(*context, deletion),
                                  [self, finish](Expected<HttpResponse> response) {
                                    self->services_.queue->post([finish, response = std::move(response)] {
                                      if (!response) return finish(unexpected(response.error()));
                                      finish(readDeletionAnswer(response->body));
                                    });
                                  });
    });
  });
}

// The lock covers only the copy in memory and is released before the store is searched. A token
// found in the store is returned but not put into memory; that is left to keepDefaultTokenCurrent.
std::optional<std::string> RegistrationClient::cachedDefaultToken() {
  {
    std::lock_guard lock(mutex_);
    if (defaultToken_) return defaultToken_;
  }
  if (auto stored = tokens_->find(config_.senderId, std::string(kDefaultTokenScope))) return stored->token;
  // This call still returns none; a token obtained this way reaches the application through the
  // changed handler. The request is posted because requestToken may only run on the queue, and
  // without an APNs token it ends without a word to anyone.
  if (!config_.senderId.empty())
    services_.queue->post([self = shared_from_this()] {
      self->requestToken(self->config_.senderId, std::string(kDefaultTokenScope), self->apns_, {});
    });
  return std::nullopt;
}

// Setting a handler does not report the present token; the handler hears of the next change.
void RegistrationClient::setDefaultTokenChangedHandler(DefaultTokenHandler handler) {
  std::lock_guard lock(mutex_);
  defaultTokenChanged_ = std::move(handler);
}

// Each change of the default token passes through here, and an equal value stops at the
// comparison: being given "abc" twice posts one call to the handler. An empty token counts as
// none, so it withdraws the current one.
void RegistrationClient::keepDefaultTokenCurrent(std::optional<std::string> token) {
  if (token && token->empty()) token.reset();
  DefaultTokenHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (defaultToken_ == token) return;
    defaultToken_ = token;
    // Copied under the lock and called later from the main queue, so the handler may itself call
    // cachedDefaultToken or set another handler without meeting a held mutex.
    handler = defaultTokenChanged_;
  }
  if (handler) services_.mainQueue->post([handler, token] { handler(token); });
  // Must stay outside the lock: the topic queue reads the token through the callback set in
  // attach, which takes the same mutex, and a std::mutex cannot be locked twice by one thread.
  topics_->resume();
}

// APNs token ----------------------------------------------------------------------------

void RegistrationClient::supplyPushToken(std::string tokenBytes, ApnsTokenType type) {
  services_.queue->post([self = shared_from_this(), tokenBytes = std::move(tokenBytes), type]() mutable {
    self->supplyOnQueue(std::move(tokenBytes), type);
  });
}

// Drops the tokens bound to other APNs data, remembers the new data and requests the dropped
// tokens again. Nothing in the store is touched when the bytes are empty or unchanged.
void RegistrationClient::supplyOnQueue(std::string tokenBytes, ApnsTokenType type) {
  if (tokenBytes.empty() || (apns_ && apns_->deviceToken == tokenBytes)) return;
  // A type named by the caller wins; only an undetermined one leads to detection from the bundle.
  const bool sandbox = type == ApnsTokenType::Sandbox      ? true
                       : type == ApnsTokenType::Production ? false
                                                            : detectedSandbox();
  const ApnsInfo info{std::move(tokenBytes), sandbox};
  std::vector<TokenRecord> removed;
  for (auto& record : tokens_->all()) {
    // A record without APNs data does not match either, so it is replaced too.
    if (record.apns && *record.apns == info) continue;
    if (auto done = tokens_->remove(record.sender, record.scope); !done)
      log::warning(kLogCategory, "Cannot remove a token of the earlier APNs token: " + done.error().describe());
    // Listed even when the removal failed, so that a new token is still requested and can take the
    // old one's place.
    removed.push_back(std::move(record));
  }
  apns_ = info;
  // Counted after the removals, so it is true both when each stored token was outdated and when
  // there was none to begin with.
  const bool noneLeft = tokens_->all().empty();
  // A stale default token kept at start is renewed once there is an APNs token to bind
  // the new one to; otherwise it would stay until someone asked for a token.
  const bool renewDefault = std::exchange(renewDefaultWithApnsToken_, false);
  // The stored tokens all fit the new APNs data and there is at least one, so the only work left
  // can be the renewal noted at start.
  if (removed.empty() && !noneLeft) {
    if (renewDefault) requestToken(config_.senderId, std::string(kDefaultTokenScope), apns_, {});
    return;
  }
  if (!services_.installations) return;
  // The identifier is wanted by every request below; asking once starts its
  // registration before they queue up.
  services_.installations->installationId([self = shared_from_this(), removed = std::move(removed), info,
                                           noneLeft](InstallationsResult<std::string>) {
    self->services_.queue->post([self, removed, info, noneLeft] {
      // Keeps the default token from being requested twice. With the default and one other token
      // removed, the loop makes both requests; with an empty store the loop makes none and the
      // line after it requests the default.
      bool defaultRequested = false;
      for (const auto& record : removed) {
        defaultRequested = defaultRequested || self->isDefault(record.sender, record.scope);
        self->requestToken(record.sender, record.scope, info, {});
      }
      if (noneLeft && !defaultRequested)
        self->requestToken(self->config_.senderId, std::string(kDefaultTokenScope), info, {});
    });
  });
}

// Topics --------------------------------------------------------------------------------

void RegistrationClient::addTopicSubscription(std::string topic, Completion completion) {
  changeTopic(std::move(topic), TopicAction::Subscribe, std::move(completion));
}

void RegistrationClient::dropTopicSubscription(std::string topic, Completion completion) {
  changeTopic(std::move(topic), TopicAction::Unsubscribe, std::move(completion));
}

// Asks for the default token before queueing the change, so without an APNs token the caller gets
// that error and nothing is added to the list. A valid stored token answers this step without a
// fetch.
void RegistrationClient::changeTopic(std::string topic, TopicAction action, Completion completion) {
  services_.queue->post([self = shared_from_this(), topic = std::move(topic), action, completion = std::move(completion)] {
    std::string name = topic;
    if (name.starts_with(kTopicPrefix)) {
      log::warning(kLogCategory, "Topic names no longer take the \"/topics/\" prefix; give \"" +
                                     name.substr(kTopicPrefix.size()) + "\" instead");
      // Only one prefix is taken off and prefixedTopic puts it back, so "/topics/news" and "news"
      // lead to the same entry in the list.
      name.erase(0, kTopicPrefix.size());
    }
    self->requestToken(self->config_.senderId, std::string(kDefaultTokenScope), self->apns_,
                       [self, topic, name, action, completion](Expected<std::string> token) {
                         if (!token) return self->onMain(completion, std::optional<Error>(token.error()));
                         const std::string prefixed = prefixedTopic(name);
                         // Names are checked after the token step, so an invalid name without a
                         // token reports the token error. The error for a bad name carries the
                         // topic as the caller wrote it.
                         if (!isValidPrefixedTopic(prefixed))
                           return self->onMain(completion,
                                               std::optional<Error>(registration_errors::unparsableTopic(topic, action)));
                         // The topic queue takes over the completion here; it was given the main
                         // queue in attach, so no onMain is needed.
                         self->topics_->add(prefixed, action, completion);
                       });
  });
}

}  // namespace zol::messaging
