/*
 * Exposes push messaging to scripts as a table of named operations, each of which reads its
 * arguments, finds the service it needs and settles the call's pending result. Everything is
 * reached through the launch observer: the messaging client and platform services through its
 * layer, kept notifications through its centre handler, and device registration through its
 * application hooks. The observer must therefore be bound, by constructor or attach(), before an
 * operation runs. Work that ends later carries its pending result into the callback, which settles
 * it with a value or a rejection.
 */
#include "messaging/push/push_messaging.h"

#include "messaging/push/apns_token_text.h"
#include "messaging/push/notification_permission.h"
#include "messaging/registration/registration_client.h"
#include "messaging/service_rejection.h"
#include "platform/notifications/user_notification_center.h"
#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"

namespace zol::messaging {
namespace {

Parameter text(std::string name) { return {std::move(name), ArgumentType::String}; }
Parameter flag(std::string name) { return {std::move(name), ArgumentType::Boolean}; }

constexpr std::string_view kNoDefaultAppMessage =
    "No default app is configured: call configureApp (NativeModules.ServiceApps) before using messaging.";
constexpr std::string_view kTokenNeedsRegistration =
    "The device must be registered for remote messages before a token can be requested: call registerDevice first.";
constexpr std::string_view kApnsTokenNeedsRegistration =
    "The device must be registered for remote messages before the APNs token can be read: call registerDevice "
    "first.";
constexpr std::string_view kUnavailableInExtension =
    "Notification permission cannot be requested inside an application extension.";

// With no application object the device counts as not registered.
bool isRegistered() {
  UIApplication* application = UIApplication::shared();
  return application && application->isRegisteredForRemoteNotifications();
}

void rejectNoDefaultApp(PendingResult& pending) {
  ServiceRejection::explicitFailure("no-default-app", std::string(kNoDefaultAppMessage)).rejectInto(pending);
}

// Settles `pending` with null or the client's error.
RegistrationClient::Completion settle(PendingResult pending) {
  // The shared pointer keeps one pending result behind all copies of the callback, and lets a
  // lambda that is not mutable still settle it.
  return [pending = std::make_shared<PendingResult>(std::move(pending))](std::optional<Error> error) {
    if (error) return ServiceRejection::fromError(*error).rejectInto(*pending);
    pending->resolve(nullptr);
  };
}

// Without a notification centre the answer is -1, the number for not determined. Otherwise the
// result settles later, when the centre delivers its settings.
void resolveAuthorizationStatus(const std::shared_ptr<UNUserNotificationCenter>& center, PendingResult pending) {
  if (!center) return pending.resolve(authorizationStatusNumber(UNAuthorizationStatus::NotDetermined));
  center->getNotificationSettings([pending = std::make_shared<PendingResult>(std::move(pending))](
                                      UNNotificationSettings settings) {
    pending->resolve(authorizationStatusNumber(settings.authorizationStatus));
  });
}

}  // namespace

// The table can be built before the observer is known: its lambdas capture this and look the
// observer up when called.
PushMessaging::PushMessaging() : operations_(buildOperations()) {}

PushMessaging::PushMessaging(LaunchObserver& observer) : observer_(&observer), operations_(buildOperations()) {}

void PushMessaging::attach(ModuleContext& context) {
  NativeModule::attach(context);
  // An observer given to the constructor is kept; only an unbound module takes the shared one.
  if (!observer_) observer_ = &LaunchObserver::shared(context.environment());
}

Value PushMessaging::constants() {
  // client() dereferences the observer, so it must not be called while that is still null.
  auto messaging = observer_ ? client() : nullptr;
  return Value{{"isAutoInitEnabled", messaging ? messaging->autoInitEnabled() : false},
               {"isRegisteredForRemoteNotifications", isRegistered()},
               {"isDeliveryMetricsExportToBigQueryEnabled", deliveryMetricsExport_.load()}};
}

OperationTable PushMessaging::buildOperations() {
  using R = ResultKind;
  return {
      {"readOpeningNotification", {}, R::Pending,
       [this](Invocation& call) {
         auto handler = observer().centerHandler();
         // Reading also clears the record: after one tap the first call gives the record and the
         // next gives null. A missing handler gives null as well.
         auto record = handler ? handler->takeOpeningRecord() : std::nullopt;
         call.takePending().resolve(record ? std::move(*record) : Value(nullptr));
       }},
      {"readSettingsOpened", {}, R::Pending,
       [this](Invocation& call) {
         auto handler = observer().centerHandler();
         // The flag is cleared by this read, so a second call gives false until settings are
         // opened again.
         call.takePending().resolve(handler && handler->takeSettingsOpened());
       }},
      {"setAutoRegistration", {flag("enabled")}, R::Pending,
       [this](Invocation& call) {
         if (auto messaging = client()) messaging->setAutoInitEnabled(call.argument(0).get<bool>());
         call.takePending().resolve(nullptr);
       }},
      {"announceBackgroundHandler", {}, R::None, [this](Invocation&) { observer().backgroundHandler().announce(); }},
      {"fetchMessagingToken", {text("appName"), text("senderId")}, R::Pending,
       [this](Invocation& call) { fetchMessagingToken(call); }},
      {"removeMessagingToken", {text("appName"), text("senderId")}, R::Pending,
       [this](Invocation& call) { removeMessagingToken(call); }},
      {"readPushToken", {}, R::Pending, [this](Invocation& call) { readPushToken(call); }},
      {"writePushToken", {text("token"), {"type", ArgumentType::String, true}}, R::Pending,
       [this](Invocation& call) { writePushToken(call); }},
      {"readLaunchedInBackground", {}, R::Pending,
       [this](Invocation& call) { call.takePending().resolve(observer().launchedInBackground()); }},
      // The system's fetch answer comes 25 seconds after the message whatever the
      // script application does; finishing early changes nothing.
      {"finishBackgroundWork", {}, R::None, [](Invocation&) {}},
      {"askNotificationPermission", {{"options", ArgumentType::Object}}, R::Pending,
       [this](Invocation& call) { askNotificationPermission(call); }},
      {"registerDevice", {}, R::Pending, [this](Invocation& call) { registerDevice(call); }},
      {"unregisterDevice", {}, R::Pending,
       [](Invocation& call) {
         if (UIApplication* application = UIApplication::shared()) application->unregisterForRemoteNotifications();
         // The system reports no answer to unregistering, so there is nothing to wait for.
         call.takePending().resolve(nullptr);
       }},
      {"readNotificationPermission", {}, R::Pending,
       [this](Invocation& call) { readNotificationPermission(call.takePending()); }},
      {"joinTopic", {text("topic")}, R::Pending, [this](Invocation& call) { changeTopic(call, true); }},
      {"leaveTopic", {text("topic")}, R::Pending, [this](Invocation& call) { changeTopic(call, false); }},
      {"setDeliveryMetricsExport", {flag("enabled")}, R::Pending,
       [this](Invocation& call) {
         deliveryMetricsExport_ = call.argument(0).get<bool>();
         call.takePending().resolve(nullptr);
       }},
  };
}

void PushMessaging::fetchMessagingToken(Invocation& call) {
  PendingResult pending = call.takePending();
  // Checked before the client, so a device that is unregistered and also lacks a default app is
  // told "unregistered".
  if (!isRegistered())
    return ServiceRejection::explicitFailure("unregistered", std::string(kTokenNeedsRegistration)).rejectInto(pending);
  auto messaging = client();
  // No client and a client without a registration part end in the same rejection.
  auto registration = messaging ? messaging->registration() : nullptr;
  if (!registration) return rejectNoDefaultApp(pending);
  registration->obtainSenderToken(
      call.argument(1).get<std::string>(),
      [pending = std::make_shared<PendingResult>(std::move(pending))](Expected<std::string> token) {
        if (!token) return ServiceRejection::fromError(token.error()).rejectInto(*pending);
        pending->resolve(*token);
      });
}

// Registration with the system is not required here, unlike for fetching, so a token can still be
// revoked after unregisterDevice.
void PushMessaging::removeMessagingToken(Invocation& call) {
  PendingResult pending = call.takePending();
  auto messaging = client();
  auto registration = messaging ? messaging->registration() : nullptr;
  if (!registration) return rejectNoDefaultApp(pending);
  registration->revokeSenderToken(call.argument(1).get<std::string>(), settle(std::move(pending)));
}

// There are three outcomes: a held token is returned as text; no token on a registered device
// gives null, since the token may still be on its way; no token on an unregistered device rejects.
// A missing client counts as holding no token.
void PushMessaging::readPushToken(Invocation& call) {
  PendingResult pending = call.takePending();
  auto messaging = client();
  if (auto token = messaging ? messaging->apnsToken() : std::nullopt) return pending.resolve(apnsTokenText(*token));
  if (isRegistered()) return pending.resolve(nullptr);
  ServiceRejection::explicitFailure("unregistered", std::string(kApnsTokenNeedsRegistration)).rejectInto(pending);
}

void PushMessaging::writePushToken(Invocation& call) {
  const Value& typeName = call.argument(1);
  // Stays Unknown when the optional type is left out or is any text other than exactly "prod" or
  // "sandbox".
  ApnsTokenType type = ApnsTokenType::Unknown;
  if (typeName == "prod") type = ApnsTokenType::Production;
  if (typeName == "sandbox") type = ApnsTokenType::Sandbox;
  if (auto messaging = client()) messaging->setApnsToken(apnsTokenBytes(call.argument(0).get<std::string>()), type);
  call.takePending().resolve(nullptr);
}

void PushMessaging::askNotificationPermission(Invocation& call) {
  PendingResult pending = call.takePending();
  // The extension check comes first, so inside an extension no permission prompt is attempted even
  // if a notification centre exists.
  if (observer().layer().configuration().isApplicationExtension())
    return ServiceRejection::explicitFailure("unavailable-in-extension", std::string(kUnavailableInExtension))
        .rejectInto(pending);
  auto center = observer().layer().environment().userNotificationCenter;
  if (!center)
    return ServiceRejection::fromError(Error::make("UNErrorDomain", 1, "This device has no notification centre."))
        .rejectInto(pending);
  // Fetched now and captured, because the answer may arrive on another thread while UIKit must be
  // called on the main one.
  auto mainQueue = observer().layer().environment().dispatch.mainQueue();
  center->requestAuthorization(
      authorizationOptionsFrom(call.argument(0)),
      [center, mainQueue, pending = std::make_shared<PendingResult>(std::move(pending))](bool,
                                                                                        std::optional<Error> error) {
        // An error ends the call here: the device is not registered and no status is read.
        if (error) return ServiceRejection::fromError(*error).rejectInto(*pending);
        // Registration follows every answer, granted or not, as the permission may
        // allow silent pushes even when it shows nothing.
        mainQueue->post([] {
          // This asks the system directly instead of through registerDevice, so no pending result
          // waits for the outcome and the permission call settles without it.
          if (UIApplication* application = UIApplication::shared()) application->registerForRemoteNotifications();
        });
        // The status is read afresh rather than derived from the granted flag, which cannot tell
        // authorized (1) from provisional (2).
        resolveAuthorizationStatus(center, std::move(*pending));
      });
}

void PushMessaging::registerDevice(Invocation& call) {
  PendingResult pending = call.takePending();
  UIApplication* application = UIApplication::shared();
  // The hooks take the application by reference, so a missing one must be rejected here.
  if (!application)
    return ServiceRejection::fromError(Error::make("UIKit", 1, "There is no application to register."))
        .rejectInto(pending);
  // The hooks own the result from here on, and settle it at once, on the system's answer, or when
  // their timer runs out.
  observer().appHooks().registerDevice(*application, std::move(pending));
}

void PushMessaging::readNotificationPermission(PendingResult pending) {
  resolveAuthorizationStatus(observer().layer().environment().userNotificationCenter, std::move(pending));
}

// Joining and leaving share the client check and the way of settling: null on success, the
// client's error otherwise.
void PushMessaging::changeTopic(Invocation& call, bool join) {
  PendingResult pending = call.takePending();
  auto messaging = client();
  auto registration = messaging ? messaging->registration() : nullptr;
  if (!registration) return rejectNoDefaultApp(pending);
  std::string topic = call.argument(0).get<std::string>();
  // Each branch moves the topic and the pending result away, so the return is needed to keep the
  // line below from using them again.
  if (join) return registration->addTopicSubscription(std::move(topic), settle(std::move(pending)));
  registration->dropTopicSubscription(std::move(topic), settle(std::move(pending)));
}

ZOL_REGISTER_MODULE_CLASS(PushMessaging);

}  // namespace zol::messaging
