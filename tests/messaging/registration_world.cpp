#include "tests/messaging/registration_world.h"

#include <stdexcept>

#include "messaging/wall_clock.h"
#include "platform/keychain.h"
#include "tests/messaging/messaging_fixture.h"

namespace zol::messaging::testing {

std::string bytes(const std::string& hex) {
  auto decoded = bytesFromHex(hex);
  if (!decoded) throw std::runtime_error("not hex: " + hex);
  return *decoded;
}

RegistrationWorld::RegistrationWorld(Options options) {
  TestEnvironment::Options device;
  device.info = std::move(options.info);
  device.device.preferredLanguages = std::move(options.preferredLanguages);
  device.device.network = Value{{"installations", installations_.baseAddress()}, {"messaging", messaging_.baseAddress()}};
  test_ = std::make_unique<TestEnvironment>(std::move(device));
  // The service's clock moves with the device's, as the two would in step.
  messaging_.setClock([clock = WallClock(test_->dispatch().clock())] { return clock.millisecondsSince1970(); });
  launch();
}

RegistrationWorld::~RegistrationWorld() {
  dispatch().drain();
  run_.reset();
  dispatch().drain();
}

void RegistrationWorld::launch() {
  const Environment& device = test_->environment();
  run_ = std::make_unique<Run>();
  run_->defaults = std::make_unique<UserDefaults>(test_->container().directory(SearchPathDirectory::Preferences),
                                                  test_->mainBundle().bundleIdentifier());
  run_->environment.emplace(Environment{device.dispatch, device.device, device.mainBundle, device.container,
                                        device.notificationCenter, *run_->defaults, device.deviceDataDirectory});
  run_->environment->localAuthentication = device.localAuthentication;
  run_->environment->keychain = Keychain::create(
      {device.deviceDataDirectory, device.keychain->accessGroups(), device.localAuthentication});
  run_->environment->networkReachability = device.networkReachability;
  run_->layer = std::make_unique<MessagingLayer>(
      *run_->environment, MessagingLayer::Parts{run_->registry, run_->events, nullptr, nullptr});
  auto configured = run_->layer->configureApp(validOptions(), Value::object());
  if (!configured) throw std::runtime_error("configureApp failed: " + configured.error().message);
  registration().setDefaultTokenChangedHandler(
      [this](std::optional<std::string> token) { changes_.push_back(std::move(token)); });
  dispatch().drain();
}

void RegistrationWorld::restart() {
  dispatch().drain();
  run_.reset();
  dispatch().drain();
  launch();
}

RegistrationClient& RegistrationWorld::registration() {
  auto client = run_->layer->messagingClient();
  if (!client || !client->registration()) throw std::runtime_error("no registration client");
  return *client->registration();
}

Expected<std::string> RegistrationWorld::token(const std::string& sender) {
  std::optional<Expected<std::string>> result;
  registration().obtainSenderToken(sender, [&](Expected<std::string> token) { result.emplace(std::move(token)); });
  dispatch().drain();
  if (!result) throw std::runtime_error("the token request did not complete");
  return std::move(*result);
}

namespace {

template <typename Call>
std::optional<Error> completed(ManualDispatch& dispatch, Call call) {
  bool done = false;
  std::optional<Error> error;
  call([&](std::optional<Error> result) {
    done = true;
    error = std::move(result);
  });
  dispatch.drain();
  if (!done) throw std::runtime_error("the call did not complete");
  return error;
}

}  // namespace

std::optional<Error> RegistrationWorld::revoke(const std::string& sender) {
  return completed(dispatch(), [&](auto completion) { registration().revokeSenderToken(sender, completion); });
}

std::optional<Error> RegistrationWorld::subscribe(const std::string& topic) {
  return completed(dispatch(), [&](auto completion) { registration().addTopicSubscription(topic, completion); });
}

std::optional<Error> RegistrationWorld::unsubscribe(const std::string& topic) {
  return completed(dispatch(), [&](auto completion) { registration().dropTopicSubscription(topic, completion); });
}

void RegistrationWorld::supplyApnsToken(std::string tokenBytes, ApnsTokenType type) {
  layer().messagingClient()->setApnsToken(std::move(tokenBytes), type);
  dispatch().drain();
}

std::vector<FakeHttpService::Request> RegistrationWorld::fetches() const {
  std::vector<FakeHttpService::Request> fetches;
  for (auto& request : messaging_.requests(FakeMessagingService::Kind::Register))
    if (FakeMessagingService::field(FakeMessagingService::formOf(request), "delete") != "true")
      fetches.push_back(std::move(request));
  return fetches;
}

}  // namespace zol::messaging::testing
