#pragma once
// The messaging layer's process-wide state: the configuration sources, the preferences
// suite, the instance registry, the event channel, the authDomain table, the messaging
// client of the default instance with its device registration, and the installation
// client of each instance.
// ServiceApps (and the later messaging modules) reach everything through it.
//
// Threading: configureApp and deleteApp run on the main queue; the getters may be
// called from any thread. The layer outlives every module that uses it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/app_configuration.h"
#include "messaging/messaging_client.h"
#include "messaging/service_app_registry.h"
#include "messaging/service_event_emitter.h"
#include "messaging/service_rejection.h"
#include "platform/environment.h"
#include "platform/foundation/user_defaults.h"

namespace zol {
class HttpsClient;
}

namespace zol::messaging {

class InstallationClient;
class InstallationStore;
class RegistrationRepeats;

inline constexpr std::string_view kPreferencesSuiteName = "com.zol.messaging.preferences";
// Posted on the environment's notification centre when an instance is deleted;
// user information {"name": internal name}.
inline constexpr std::string_view kServiceAppDeletedNotification = "ZOLServiceAppDeletedNotification";

class MessagingLayer {
 public:
  struct Parts {
    ServiceAppRegistry& registry;
    ServiceEventEmitter& events;
    // Sends the installation and registration requests; made on first need when null.
    std::shared_ptr<HttpsClient> https;
    // Where installation records live; the device keychain when null.
    std::shared_ptr<InstallationStore> installationStore;
  };

  // The layer of the process, bound to the environment of its first caller.
  static MessagingLayer& shared(Environment& environment);

  MessagingLayer(Environment& environment, Parts parts);
  ~MessagingLayer();
  MessagingLayer(const MessagingLayer&) = delete;
  MessagingLayer& operator=(const MessagingLayer&) = delete;

  Environment& environment() const { return environment_; }
  const AppConfiguration& configuration() const { return configuration_; }
  UserDefaults& preferences() { return preferences_; }
  ServiceAppRegistry& registry() const { return registry_; }
  ServiceEventEmitter& events() const { return events_; }

  // configureApp of the script application: builds the options record, configures the
  // instance (and the messaging client with the default one), sets its data-collection
  // switch and answers its app record.
  Expected<Value, ServiceRejection> configureApp(const Value& options, const Value& appConfig);
  // "[DEFAULT]" is the default instance; none when nothing is configured under the name.
  std::shared_ptr<ServiceApp> resolve(std::string_view scriptName) const;
  Value appRecord(const ServiceApp& app) const;
  Value appRecords() const;

  bool dataCollectionEnabled(const ServiceApp& app) const;
  void setDataCollectionEnabled(const ServiceApp& app, bool enabled);

  // Drops the instance, its clients and its stored data-collection entry, and
  // announces the deletion; false when it was not registered.
  bool deleteApp(const ServiceApp& app);

  // Null until the default instance is configured with a sender identifier.
  std::shared_ptr<MessagingClient> messagingClient() const;
  // `observer` runs on the main queue with each messaging client made from now on,
  // right after it is made (before configureApp answers).
  using MessagingClientObserver = std::function<void(const std::shared_ptr<MessagingClient>&)>;
  void addMessagingClientObserver(MessagingClientObserver observer);
  // The instance's installation client, made on first request; fails when the
  // instance's options cannot identify an installation.
  Expected<std::shared_ptr<InstallationClient>, ServiceException> installationClient(const ServiceApp& app);

 private:
  Expected<ServiceOptions, ServiceException> optionsFrom(const Value& options) const;
  Expected<void, ServiceException> createMessagingClient(const ServiceApp& app);
  void startRegistration(const std::shared_ptr<MessagingClient>& client);
  std::shared_ptr<HttpsClient> https();
  std::shared_ptr<InstallationStore> installationStore();

  Environment& environment_;
  AppConfiguration configuration_;
  UserDefaults preferences_;
  ServiceAppRegistry& registry_;
  ServiceEventEmitter& events_;
  std::shared_ptr<InstallationStore> installationStore_;
  // "PHONE_REGISTRATION_ERROR" repeats are counted for the whole process.
  std::shared_ptr<RegistrationRepeats> registrationRepeats_;

  mutable std::mutex mutex_;
  std::shared_ptr<HttpsClient> https_;
  std::map<std::string, std::string> authDomains_;  // by script-facing name
  std::shared_ptr<MessagingClient> messagingClient_;
  std::vector<MessagingClientObserver> clientObservers_;
  std::map<std::string, std::shared_ptr<InstallationClient>> installationClients_;  // by internal name
};

}  // namespace zol::messaging
