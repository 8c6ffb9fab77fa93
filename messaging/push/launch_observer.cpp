/*
 * Connects the messaging layer to the application from two events that may come in either order:
 * launching finished and the messaging client being made. Whichever comes second leads to
 * ClientNotificationHooks being installed, since didFinishLaunching calls clientMade again for a
 * client that already exists. A device token is stored as it arrives, so a client made later still
 * receives it. The mutex guards the state both paths share, and slow steps such as installing
 * hooks run outside it.
 */
#include "messaging/push/launch_observer.h"

#include "messaging/push/presentation_options.h"
#include "messaging/push/push_events.h"
#include "messaging/registration/registration_client.h"
#include "platform/log.h"
#include "platform/notifications/user_notification_center.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";

std::filesystem::path backgroundMemoryFile(const Environment& environment) {
  return environment.container.directory(SearchPathDirectory::ApplicationSupport) / "com.zol.messaging" /
         "background-messages.json";
}

// The options may not be an object at all, for instance when the launch carried none, and that
// counts as no remote notification.
bool launchedFromRemoteNotification(const Value& launchOptions) {
  return launchOptions.is_object() &&
         launchOptions.contains(std::string(kUIApplicationLaunchOptionsRemoteNotificationKey));
}

}  // namespace

LaunchObserver& LaunchObserver::shared(Environment& environment) {
  // Never destroyed: at exit its hooks may still hold script completions and the
  // device's notification centre, which must not be touched after the runtime and the
  // main loop are gone.
  static LaunchObserver* const observer = new LaunchObserver(environment, MessagingLayer::shared(environment));
  return *observer;
}

// Members are initialised in declaration order, and this matters: the queue must exist before the
// gate, and both before the application hooks, which are handed them. The gate's callback captures
// the event sender and not this object.
LaunchObserver::LaunchObserver(Environment& environment, MessagingLayer& layer)
    : environment_(environment),
      layer_(layer),
      mainQueue_(environment.dispatch.mainQueue()),
      gate_(mainQueue_,
            [&events = layer.events()](Value record) {
              events.send(std::string(push_events::kMessageReceivedBackground), std::move(record));
            }),
      appHooks_(std::make_shared<MessagingAppHooks>(MessagingAppHooks::Services{
          mainQueue_, layer.events(), gate_, [this](const std::string& token) { deviceTokenArrived(token); }})),
      messageHandler_(std::make_shared<ClientMessageHandler>(
          environment.userNotificationCenter, mainQueue_,
          std::make_shared<BackgroundMessageMemory>(backgroundMemoryFile(environment)))) {}

LaunchObserver::~LaunchObserver() = default;

void LaunchObserver::observe() {
  if (observing_) return;
  observing_ = true;
  launching_ = environment_.notificationCenter.addObserver(
      std::string(kUIApplicationDidFinishLaunchingNotification), [this](const Notification& notification) {
        if (UIApplication* application = UIApplication::shared()) didFinishLaunching(*application, notification.userInfo);
      });
  foreground_ = environment_.notificationCenter.addObserver(std::string(kUIApplicationWillEnterForegroundNotification),
                                                            [this](const Notification&) { willEnterForeground(); });
  layer_.addMessagingClientObserver([this](const std::shared_ptr<MessagingClient>& client) { clientMade(client); });
}

void LaunchObserver::didFinishLaunching(UIApplication& application, const Value& launchOptions) {
  {
    std::lock_guard lock(mutex_);
    // A second launch notification stops here. Otherwise another NotificationCenterHandler would
    // be made with the first one as its previous delegate.
    if (launched_) return;
    launched_ = true;
  }

  AppDelegateRelay& relay = application.delegateRelay();
  relay.registerInterceptor(appHooks_);
  relay.install();
  // Asked after the relay is installed, so the callback is added to the class only if nothing
  // answers it by then.
  if (!application.delegateResponds(AppDelegateCallback::DidReceiveRemoteNotification))
    application.delegateClass().addCallback(AppDelegateCallback::DidReceiveRemoteNotification, appHooks_);

  if (auto center = environment_.userNotificationCenter) {
    // The current delegate is read here, before setDelegate replaces it, and handed to the new
    // handler. Read afterwards, it would be the new handler itself. Missing presentation options
    // are treated as an empty list.
    auto handler = std::make_shared<NotificationCenterHandler>(
        layer_.events(),
        foregroundPresentationOptions(layer_.configuration().jsonConfiguration().value(
            std::string(kForegroundPresentationOptionsKey), Value::array())),
        center->delegate());
    {
      std::lock_guard lock(mutex_);
      centerHandler_ = handler;
    }
    center->setDelegate(handler);
  }

  // A client configured before launch (not in this host) is hooked up here.
  if (auto client = layer_.messagingClient()) clientMade(client);

  // A missing flag counts as true, so registration happens unless it is turned off.
  if (layer_.configuration().jsonFlag(kAutoRegisterKey, true)) application.registerForRemoteNotifications();

  // Both conditions are needed: an application opened by a tap on a notification also carries the
  // launch option, but it is not in the background state.
  if (launchedFromRemoteNotification(launchOptions) &&
      application.applicationState() == UIApplicationState::Background) {
    launchedInBackground_ = true;
    application.registerForRemoteNotifications();
  } else {
    launchedInBackground_ = false;
  }
}

void LaunchObserver::willEnterForeground() { launchedInBackground_ = false; }

std::shared_ptr<NotificationCenterHandler> LaunchObserver::centerHandler() const {
  // The caller gets its own strong reference, which stays valid after the lock is released.
  std::lock_guard lock(mutex_);
  return centerHandler_;
}

std::shared_ptr<ClientNotificationHooks> LaunchObserver::clientHooks() const {
  std::lock_guard lock(mutex_);
  return clientHooks_;
}

void LaunchObserver::deviceTokenArrived(const std::string& token) {
  {
    // Stored before the client is looked up, so when there is none yet, clientMade finds the token
    // and passes it on.
    std::lock_guard lock(mutex_);
    deviceToken_ = token;
  }
  if (auto client = layer_.messagingClient()) client->setApnsToken(token, ApnsTokenType::Production);
}

void LaunchObserver::clientMade(const std::shared_ptr<MessagingClient>& client) {
  std::optional<std::string> token;
  bool hookUp = false;
  {
    std::lock_guard lock(mutex_);
    token = deviceToken_;
    // Installed once per process; a later client takes the hooks over.
    if (clientHooks_) clientHooks_->setClient(client);
    // Stays false until launching has finished; the call from didFinishLaunching then does the
    // hooking up.
    hookUp = launched_ && !clientHooks_;
  }
  if (auto registration = client->registration()) {
    // Set on each new client. An empty optional, meaning there is no token now, sends no event.
    registration->setDefaultTokenChangedHandler([&events = layer_.events()](std::optional<std::string> fresh) {
      if (fresh) events.send(std::string(push_events::kTokenRefresh), Value{{"token", *fresh}});
    });
  }
  // APNs answered before the script application configured the client.
  if (token && !client->apnsToken()) client->setApnsToken(*token, ApnsTokenType::Production);

  UIApplication* application = UIApplication::shared();
  if (!hookUp || !application) return;
  auto hooks = std::make_shared<ClientNotificationHooks>(client, messageHandler_);
  // With the relay disabled nothing is stored, so a later client tries again. A non-null
  // clientHooks_ therefore means installed hooks.
  if (!hooks->install(*application)) return;
  std::lock_guard lock(mutex_);
  clientHooks_ = std::move(hooks);
}

}  // namespace zol::messaging
