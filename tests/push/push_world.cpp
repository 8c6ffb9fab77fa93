#include "tests/push/push_world.h"

#include <stdexcept>

#include "messaging/push/push_events.h"
#include "platform/foundation/crypto.h"

namespace zol::messaging::testing {
namespace {

TestEnvironment::Options environmentOptions(const PushWorld::Options& options, const std::string& installations,
                                            const std::string& messaging) {
  TestEnvironment::Options environment;
  environment.info = options.info;
  if (!options.jsonConfiguration.is_null())
    environment.info["firebase_json_raw"] = crypto::base64Encode(options.jsonConfiguration.dump());
  environment.device.network = Value{{"installations", installations}, {"messaging", messaging}};
  return environment;
}

}  // namespace

PushWorld::PushWorld(Options options)
    : test_(std::make_unique<TestEnvironment>(
          environmentOptions(options, installations_.baseAddress(), messaging_.baseAddress()))) {
  messaging_.setClock([clock = test_->dispatch().clock()] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock->wallNow().time_since_epoch()).count();
  });
  Environment& environment = test_->environment();
  layer_ = std::make_unique<MessagingLayer>(environment, MessagingLayer::Parts{registry_, events_, nullptr, nullptr});
  events_.setSink([this](std::string name, Value body) { sent_.push_back({std::move(name), std::move(body)}); });
  for (auto name : {push_events::kMessageReceived, push_events::kMessageReceivedBackground, push_events::kTokenRefresh,
                    push_events::kNotificationOpened, push_events::kSettingsForNotificationOpened})
    events_.addListener(std::string(name));
  events_.markReady(true);

  observer_ = std::make_unique<LaunchObserver>(environment, *layer_);
  observer_->observe();
  journal_ = std::make_shared<FakeAppDelegateCallbacks::Journal>();
  delegate_ = std::make_shared<FakeNotificationAppDelegate>(journal_, options.delegateImplements);
  application_ = std::make_unique<UIApplication>(environment, delegate_);
  if (options.launchState == UIApplicationState::Background) application_->moveToState(UIApplicationState::Background);
  application_->finishLaunching(options.launchOptions);
  if (options.launchState != UIApplicationState::Background) application_->moveToState(UIApplicationState::Active);
  dispatch().drain();

  runtime_ = std::make_unique<RecordingModuleContext>(environment);
  module_ = std::make_shared<PushMessaging>(*observer_);
  module_->attach(*runtime_);
}

PushWorld::~PushWorld() {
  dispatch().drain();
  module_.reset();
  application_.reset();
  observer_.reset();
  layer_.reset();
  dispatch().drain();
}

void PushWorld::configure() {
  Value options{{"appId", "1:123456789012:ios:abcdef0123456789"},
                {"messagingSenderId", kSenderId},
                {"apiKey", "AIzaSyA-1234567890_abcdefghijklmnopqrst"},
                {"projectId", "zol-push"}};
  auto record = layer_->configureApp(options, Value{{"automaticDataCollectionEnabled", true}});
  if (!record) throw std::runtime_error("configureApp failed: " + record.error().message);
  dispatch().drain();
}

void PushWorld::grantPermission() {
  center().requestAuthorization(UNAuthorizationOptions::Alert | UNAuthorizationOptions::Sound,
                                [](bool, std::optional<Error>) {});
  dispatch().drain();
  if (!center().answerAuthorizationRequest(true)) throw std::runtime_error("no permission prompt showed");
  dispatch().drain();
}

std::shared_ptr<CallOutcome> PushWorld::start(const std::string& operation, ValueList arguments) {
  const Operation* found = nullptr;
  for (const auto& candidate : module_->operations())
    if (candidate.name == operation) found = &candidate;
  if (!found) throw std::runtime_error("PushMessaging has no operation " + operation);
  auto outcome = std::make_shared<CallOutcome>();
  PendingResult pending;
  if (found->result == ResultKind::Pending)
    pending = PendingResult(
        [outcome](Value value) {
          outcome->settled = true;
          outcome->resolved = std::move(value);
        },
        [outcome](std::string code, std::string message, Value) {
          outcome->settled = true;
          outcome->code = std::move(code);
          outcome->message = std::move(message);
        },
        "PushMessaging." + operation);
  Invocation invocation(std::move(arguments), {}, std::move(pending));
  found->run(invocation);
  dispatch().drain();
  return outcome;
}

std::shared_ptr<std::vector<UIBackgroundFetchResult>> PushWorld::deliver(const Value& payload) {
  auto results = std::make_shared<std::vector<UIBackgroundFetchResult>>();
  application_->deliverRemoteNotification(payload, [results](UIBackgroundFetchResult result) { results->push_back(result); });
  dispatch().drain();
  return results;
}

std::vector<SentEvent> PushWorld::takeEvents() {
  dispatch().drain();
  return std::exchange(sent_, {});
}

}  // namespace zol::messaging::testing
