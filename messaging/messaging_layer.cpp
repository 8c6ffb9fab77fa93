/*
 * Turns the script application's configuration into registered instances and keeps the clients
 * that belong to them. configureApp checks the options, registers the instance, makes the
 * messaging client for the default one, stores the data-collection switch and answers the record
 * built by appRecord; deleteApp undoes the registration. Installation clients, the HTTPS client
 * and the installation store are made on first need and then reused. One non-recursive mutex
 * guards these shared members, so helpers that lock it must be called with it released, and
 * observers and notifications run outside it.
 */
#include "messaging/messaging_layer.h"

#include "messaging/installations/installation_client.h"
#include "messaging/installations/keychain_installation_store.h"
#include "messaging/registration/registration_client.h"
#include "messaging/service_log_level.h"
#include "messaging/service_addresses.h"
#include "platform/https.h"
#include "platform/log.h"
#include "platform/network_reachability.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "ServiceApps";

// The key ends in the instance's internal name, so each instance has its own switch. Reading,
// writing and deleting the entry all build the key here and must stay in step.
std::string dataCollectionKey(const ServiceApp& app) {
  return "/google/firebase/global_data_collection_enabled:" + app.name();
}

// Anything that is neither a boolean nor a number counts as false, so the text "true" is false
// while the number 2 is true.
bool truthValue(const Value& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  return false;
}

Unexpected<ServiceException> badOption(std::string_view key) {
  return Unexpected<ServiceException>{ServiceException{std::string(kRegistryExceptionName),
                                                       "The option " + std::string(key) + " must be a text."}};
}

// A text option, none when absent or null; anything else is refused rather than guessed.
Expected<std::optional<std::string>, ServiceException> textOption(const Value& options, std::string_view key) {
  // Absent and null both succeed with no value, so a caller has to tell three results apart: an
  // error, success without a text, and success with one.
  auto found = options.find(std::string(key));
  if (found == options.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return badOption(key);
  return std::optional<std::string>(found->get<std::string>());
}

}  // namespace

// The static is initialised once, even with concurrent callers, and an environment passed in a
// later call is ignored. The two null parts are filled on first need by https() and
// installationStore().
MessagingLayer& MessagingLayer::shared(Environment& environment) {
  static MessagingLayer layer(environment, Parts{ServiceAppRegistry::shared(), ServiceEventEmitter::shared(), nullptr,
                                                 nullptr});
  return layer;
}

MessagingLayer::MessagingLayer(Environment& environment, Parts parts)
    : environment_(environment),
      configuration_(environment.mainBundle),
      preferences_(environment.container.directory(SearchPathDirectory::Preferences), std::string(kPreferencesSuiteName)),
      registry_(parts.registry),
      events_(parts.events),
      installationStore_(std::move(parts.installationStore)),
      registrationRepeats_(std::make_shared<RegistrationRepeats>()),
      https_(std::move(parts.https)) {}

MessagingLayer::~MessagingLayer() = default;

// Creation happens under the lock, so concurrent first callers share one client. The caller must
// not hold mutex_.
std::shared_ptr<HttpsClient> MessagingLayer::https() {
  std::lock_guard lock(mutex_);
  if (!https_)
    https_ = HttpsClient::create(
        {environment_.dispatch.createSerialQueue("com.zol.messaging.network"), environment_.networkReachability});
  return https_;
}

std::shared_ptr<InstallationStore> MessagingLayer::installationStore() {
  std::lock_guard lock(mutex_);
  // Without a keychain the pointer stays null and the next call checks again; installationClient
  // turns the null into an exception.
  if (!installationStore_ && environment_.keychain)
    installationStore_ = std::make_shared<KeychainInstallationStore>(
        environment_.keychain, environment_.container.directory(SearchPathDirectory::Preferences));
  return installationStore_;
}

// Builds the options record in two passes and stops at the first option that is not a text or that
// setText refuses. The error carries the registry's exception name, whichever step failed.
Expected<ServiceOptions, ServiceException> MessagingLayer::optionsFrom(const Value& options) const {
  ServiceOptions record;
  auto set = [&record](std::string_view key, const std::optional<std::string>& value) -> Expected<void, ServiceException> {
    auto changed = record.setText(key, value);
    if (!changed)
      return Unexpected<ServiceException>{ServiceException{std::string(kRegistryExceptionName), changed.error().message}};
    return {};
  };
  struct Mapping {
    std::string_view option;
    std::string_view key;
  };
  static constexpr Mapping kAlways[] = {{"appId", option_keys::kAppId},
                                        {"messagingSenderId", option_keys::kSenderId},
                                        {"apiKey", option_keys::kApiKey},
                                        {"projectId", option_keys::kProjectId}};
  static constexpr Mapping kWhenGiven[] = {{"databaseURL", option_keys::kDatabaseUrl},
                                           {"storageBucket", option_keys::kStorageBucket},
                                           {"iosBundleId", option_keys::kBundleId},
                                           {"iosClientId", option_keys::kClientId}};
  // These four are handed to setText even when absent, as no value, so it gets to judge a missing
  // one. The second table's options are skipped when absent and leave the record as it was.
  for (const auto& mapping : kAlways) {
    auto value = textOption(options, mapping.option);
    if (!value) return Unexpected<ServiceException>{std::move(value).error()};
    auto done = set(mapping.key, *value);
    if (!done) return Unexpected<ServiceException>{std::move(done).error()};
    // The application's own bundle identifier is written here, ahead of the second loop, so that
    // an iosBundleId given by the script is set after it. Swapping the loops would let the
    // application's value come last.
    if (mapping.key == option_keys::kSenderId) {
      auto bundle = set(option_keys::kBundleId, configuration_.bundleIdentifier());
      if (!bundle) return Unexpected<ServiceException>{std::move(bundle).error()};
    }
  }
  for (const auto& mapping : kWhenGiven) {
    auto value = textOption(options, mapping.option);
    if (!value) return Unexpected<ServiceException>{std::move(value).error()};
    if (!*value) continue;
    auto done = set(mapping.key, *value);
    if (!done) return Unexpected<ServiceException>{std::move(done).error()};
  }
  auto group = textOption(options, "appGroupId");
  if (!group) return Unexpected<ServiceException>{std::move(group).error()};
  // The result is dropped on purpose: a refused group identifier does not fail the configuration,
  // unlike a refused text option.
  if (*group) (void)record.setAppGroupId(*group);
  return record;
}

// Nothing is registered until the options have passed, so a malformed option leaves the registry
// untouched. Options that are not an object are treated as an empty object.
Expected<Value, ServiceRejection> MessagingLayer::configureApp(const Value& options, const Value& appConfig) {
  const Value noOptions = Value::object();
  const Value& given = options.is_object() ? options : noOptions;
  auto nameValue = appConfig.is_object() ? appConfig.find("name") : appConfig.end();
  std::optional<std::string> name;
  // When appConfig is not an object, nameValue is only a placeholder, which is why the type is
  // tested again before it is compared or read.
  if (appConfig.is_object() && nameValue != appConfig.end() && nameValue->is_string()) name = nameValue->get<std::string>();
  const std::string scriptName = name.value_or(std::string(kDefaultAppScriptName));

  auto record = optionsFrom(given);
  if (!record) return Unexpected<ServiceRejection>{ServiceRejection::fromException(record.error())};
  // The domain has no place in the options record, so it is kept in a table under the
  // script-facing name, where appRecord finds it again. A value that is not a text is ignored here
  // rather than refused.
  if (auto authDomain = given.find("authDomain"); authDomain != given.end() && authDomain->is_string()) {
    std::lock_guard lock(mutex_);
    authDomains_[scriptName] = authDomain->get<std::string>();
  }

  const ServiceAppRegistry::Context context{configuration_.isApplicationExtension(), configuration_.info()};
  // A missing name, a name that is not a text and the default script name all lead to the default
  // instance.
  const bool isDefault = !name || *name == kDefaultAppScriptName;
  auto configured = isDefault ? registry_.configureDefault(*record, context)
                              : registry_.configureNamed(*name, *record, context);
  if (!configured) return Unexpected<ServiceRejection>{ServiceRejection::fromException(configured.error())};
  const std::shared_ptr<ServiceApp> app = *configured;
  // An existing client is kept, so its registration is not started a second time when the default
  // instance is configured again.
  if (isDefault && !messagingClient()) {
    auto client = createMessagingClient(*app);
    if (!client) return Unexpected<ServiceRejection>{ServiceRejection::fromException(client.error())};
  }

  // A missing setting counts as false, and that false is stored. With no setting given and an
  // Info.plist flag of true, dataCollectionEnabled therefore answers false afterwards, because the
  // stored value is read first.
  const bool collect = appConfig.is_object() && appConfig.contains("automaticDataCollectionEnabled") &&
                       truthValue(appConfig.at("automaticDataCollectionEnabled"));
  setDataCollectionEnabled(*app, collect);
  return appRecord(*app);
}

// Makes the default instance's client, starts its registration, publishes it and then tells the
// observers. The layer must outlive the client, whose data-collection callback captures this.
Expected<void, ServiceException> MessagingLayer::createMessagingClient(const ServiceApp& app) {
  auto installations = installationClient(app);
  auto client = MessagingClient::create(MessagingClient::Config{
      app.options().text(option_keys::kSenderId).value_or(""), app.options().text(option_keys::kAppId).value_or(""),
      environment_.standardUserDefaults, configuration_,
      [this] {
        // The default instance is looked up on each call, so later changes to its switch are seen.
        // When there is none, the answer is true.
        auto defaultApp = registry_.defaultApp();
        return defaultApp ? dataCollectionEnabled(*defaultApp) : true;
      },
      installations ? *installations : nullptr});
  // The client's error is checked before the one from installationClient, although that ran first.
  // With both an empty sender identifier and a failed installation client, the caller hears about
  // the sender identifier.
  if (!client) return Unexpected<ServiceException>{std::move(client).error()};
  if (!installations) return Unexpected<ServiceException>{std::move(installations).error()};
  // Registration is attached before the client is published, so neither messagingClient() nor an
  // observer hands out a client without it.
  startRegistration(*client);
  std::vector<MessagingClientObserver> observers;
  {
    std::lock_guard lock(mutex_);
    messagingClient_ = *client;
    // Observers run from a copy with the lock released, so they can call messagingClient() or add
    // another observer. One added meanwhile is first called for the next client.
    observers = clientObservers_;
  }
  for (const auto& observer : observers) observer(*client);
  return {};
}

// Gathers the services that registration needs from the environment and the layer. The repeat
// counter is passed as a shared pointer, so its counts carry over when the default instance is
// deleted and configured again.
void MessagingLayer::startRegistration(const std::shared_ptr<MessagingClient>& client) {
  Dispatch& dispatch = environment_.dispatch;
  auto reachability = environment_.networkReachability;
  RegistrationClient::Services services{
      dispatch.createSerialQueue("com.zol.messaging.registration"),
      dispatch.mainQueue(),
      dispatch.clock(),
      https(),
      [&dispatch, reachability] {
        // Each call makes a separate HTTPS client with its own serial queue, apart from the shared
        // one. The dispatch object is captured by reference and must outlive the registration.
        return HttpsClient::create({dispatch.createSerialQueue("com.zol.messaging.topics"), reachability});
      },
      environment_.keychain,
      environment_.standardUserDefaults,
      environment_.notificationCenter,
      client->installations(),
      registrationRepeats_,
      serviceAddress(environment_.device, kMessagingAddressKey),
      environment_.container.directory(SearchPathDirectory::ApplicationSupport) / "com.zol.messaging"};
  // The weak pointer keeps the registration's callback from holding its client alive. Once the
  // client is gone, the callback reports auto-init as off.
  std::weak_ptr<MessagingClient> weakClient = client;
  auto registration = RegistrationClient::create(
      RegistrationClient::Config{client->senderId(), client->appId(), configuration_, environment_.device,
                                 environment_.mainBundle.bundlePath(),
                                 [weakClient] {
                                   auto owner = weakClient.lock();
                                   return owner && owner->autoInitEnabled();
                                 }},
      std::move(services));
  // Attached before it starts, so anything start() sets off already finds the registration on the
  // client.
  client->attachRegistration(registration);
  registration->start();
}

std::shared_ptr<ServiceApp> MessagingLayer::resolve(std::string_view scriptName) const {
  if (scriptName == kDefaultAppScriptName) return registry_.defaultApp();
  return registry_.app(scriptName);
}

// Builds the record from the instance's current state. Options without a value are left out rather
// than shown as null, and the client identifier given as "iosClientId" comes back as "clientId".
Value MessagingLayer::appRecord(const ServiceApp& app) const {
  Value options = Value::object();
  struct Shown {
    const char* name;
    std::string_view key;
  };
  static constexpr Shown kShown[] = {{"apiKey", option_keys::kApiKey},           {"appId", option_keys::kAppId},
                                     {"projectId", option_keys::kProjectId},     {"databaseURL", option_keys::kDatabaseUrl},
                                     {"storageBucket", option_keys::kStorageBucket},
                                     {"messagingSenderId", option_keys::kSenderId}, {"clientId", option_keys::kClientId}};
  for (const auto& shown : kShown)
    if (auto value = app.options().text(shown.key)) options[shown.name] = *value;
  {
    std::lock_guard lock(mutex_);
    if (auto found = authDomains_.find(app.scriptName()); found != authDomains_.end()) options["authDomain"] = found->second;
  }
  return Value{{"options", std::move(options)},
               {"appConfig", {{"name", app.scriptName()}, {"automaticDataCollectionEnabled", dataCollectionEnabled(app)}}}};
}

Value MessagingLayer::appRecords() const {
  Value records = Value::array();
  for (const auto& app : registry_.apps()) records.push_back(appRecord(*app));
  return records;
}

bool MessagingLayer::dataCollectionEnabled(const ServiceApp& app) const {
  if (auto stored = environment_.standardUserDefaults.objectForKey(dataCollectionKey(app));
      stored && (stored->is_boolean() || stored->is_number()))
    return truthValue(*stored);
  if (auto flag = configuration_.infoFlag(kDataCollectionDefaultFlag)) return *flag;
  return true;
}

void MessagingLayer::setDataCollectionEnabled(const ServiceApp& app, bool enabled) {
  environment_.standardUserDefaults.setObject(dataCollectionKey(app), enabled);
  environment_.standardUserDefaults.synchronize();
}

bool MessagingLayer::deleteApp(const ServiceApp& app) {
  // Removal from the registry comes first and decides the result: for an unknown instance nothing
  // else is touched and no notification is posted.
  if (!registry_.remove(app.name())) return false;
  {
    std::lock_guard lock(mutex_);
    // Only the layer's references are dropped here; a caller that still holds a shared pointer
    // keeps its client alive.
    if (app.isDefault()) messagingClient_.reset();
    installationClients_.erase(app.name());
  }
  environment_.standardUserDefaults.removeObject(dataCollectionKey(app));
  environment_.standardUserDefaults.synchronize();
  // Posted last and outside the lock, so a listener that asks the layer for its clients does not
  // deadlock and sees the state after the deletion.
  environment_.notificationCenter.post(kServiceAppDeletedNotification, Value{{"name", app.name()}});
  return true;
}

void MessagingLayer::addMessagingClientObserver(MessagingClientObserver observer) {
  std::lock_guard lock(mutex_);
  clientObservers_.push_back(std::move(observer));
}

std::shared_ptr<MessagingClient> MessagingLayer::messagingClient() const {
  std::lock_guard lock(mutex_);
  return messagingClient_;
}

// Looks for an existing client under the lock, builds a new one without it, then locks again to
// store it. The lock cannot be held throughout, because installationStore() and https() take the
// same mutex.
Expected<std::shared_ptr<InstallationClient>, ServiceException> MessagingLayer::installationClient(const ServiceApp& app) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = installationClients_.find(app.name()); found != installationClients_.end()) return found->second;
  }
  const ServiceOptions& options = app.options();
  // Absent options become empty texts here; whether they are enough to identify an installation is
  // left to InstallationClient::create.
  InstallationOptions wanted{app.name(),
                             options.text(option_keys::kApiKey).value_or(""),
                             options.text(option_keys::kAppId).value_or(""),
                             options.text(option_keys::kProjectId).value_or(""),
                             options.text(option_keys::kSenderId).value_or(""),
                             options.appGroupId(),
                             app.isDefault()};
  InstallationClient::Services services;
  services.store = installationStore();
  if (!services.store)
    return Unexpected<ServiceException>{
        ServiceException{std::string(kInstallationsExceptionName), "The device keychain is not available."}};
  services.https = https();
  services.queue = environment_.dispatch.createSerialQueue("com.zol.installations." + app.name());
  services.clock = environment_.dispatch.clock();
  services.notifications = &environment_.notificationCenter;
  services.baseAddress = serviceAddress(environment_.device, kInstallationsAddressKey);
  services.bundleIdentifier = configuration_.bundleIdentifier();
  auto client = InstallationClient::create(std::move(wanted), std::move(services));
  if (!client) {
    // A failed client is logged and returned but not stored, so the next request tries again.
    service_log::write(ServiceLogLevel::Error, "Installations", client.error().reason);
    return client;
  }
  std::lock_guard lock(mutex_);
  // If two threads built a client for the same instance, emplace keeps the first and ignores the
  // second, and both callers get the stored one.
  return installationClients_.emplace(app.name(), *client).first->second;
}

}  // namespace zol::messaging
