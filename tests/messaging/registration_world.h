#pragma once
// A simulated device with local installations and messaging services, on which the
// application runs and configures its default instance, and can be restarted: a
// restart drops the messaging layer and reads the standard defaults and the keychain
// afresh from the device, as a new process would. Test thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/messaging_layer.h"
#include "messaging/registration/registration_client.h"
#include "platform/testing/fake_installations_service.h"
#include "platform/testing/fake_messaging_service.h"
#include "platform/testing/test_environment.h"

namespace zol::messaging::testing {

class RegistrationWorld {
 public:
  struct Options {
    Value info = Value::object();  // extra Info.plist keys
    std::vector<std::string> preferredLanguages{"en-US"};
  };

  RegistrationWorld() : RegistrationWorld(Options{}) {}
  explicit RegistrationWorld(Options options);
  ~RegistrationWorld();

  // Starts the application (again) and configures the default instance.
  void launch();
  // Ends the running application, then launches it again.
  void restart();

  TestEnvironment& test() { return *test_; }
  ManualDispatch& dispatch() { return test_->dispatch(); }
  FakeMessagingService& messaging() { return messaging_; }
  const FakeMessagingService& messaging() const { return messaging_; }
  FakeInstallationsService& installations() { return installations_; }
  MessagingLayer& layer() { return *run_->layer; }
  UserDefaults& standardDefaults() { return *run_->defaults; }
  Environment& environment() { return *run_->environment; }
  RegistrationClient& registration();

  // Calls and drains; throws when the completion did not run.
  Expected<std::string> token(const std::string& sender);
  std::optional<Error> revoke(const std::string& sender);
  std::optional<Error> subscribe(const std::string& topic);
  std::optional<Error> unsubscribe(const std::string& topic);
  void supplyApnsToken(std::string bytes, ApnsTokenType type = ApnsTokenType::Production);

  // defaultTokenChanged as the application saw it, in order.
  const std::vector<std::optional<std::string>>& defaultTokenChanges() const { return changes_; }
  // Registrations (not deletions) the messaging service got.
  std::vector<FakeHttpService::Request> fetches() const;

 private:
  struct Run {
    std::unique_ptr<UserDefaults> defaults;
    std::optional<Environment> environment;
    ServiceAppRegistry registry;
    ServiceEventEmitter events;
    std::unique_ptr<MessagingLayer> layer;
  };

  FakeInstallationsService installations_;
  FakeMessagingService messaging_;
  std::unique_ptr<TestEnvironment> test_;
  std::unique_ptr<Run> run_;
  std::vector<std::optional<std::string>> changes_;
};

// The bytes of a hex text ("01ab" -> 0x01 0xAB).
std::string bytes(const std::string& hex);

}  // namespace zol::messaging::testing
