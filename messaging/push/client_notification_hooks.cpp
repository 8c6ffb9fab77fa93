/*
 * Routes application-delegate callbacks and notification-centre events into the messaging client
 * and one shared ClientMessageHandler. The same message can arrive by both routes; the handler's
 * duplicate check is what keeps it from being processed twice. The object must already be owned by
 * a shared_ptr when install is called, because the relay is given a weak reference taken from it.
 */
#include "messaging/push/client_notification_hooks.h"

#include "platform/log.h"
#include "platform/notifications/user_notification_center.h"

namespace zol::messaging {

ClientNotificationHooks::ClientNotificationHooks(std::weak_ptr<MessagingClient> client,
                                                 std::shared_ptr<ClientMessageHandler> handler)
    : client_(std::move(client)), handler_(std::move(handler)) {}

ClientNotificationHooks::~ClientNotificationHooks() {
  // The centre is held weakly and may be gone first; an observer id of 0 means install added none.
  if (auto center = center_.lock(); center && centerObserver_) center->removeDelegateCallbackObserver(centerObserver_);
}

bool ClientNotificationHooks::install(UIApplication& application) {
  if (!application.delegateRelay().isEnabled()) return false;
  application.delegateRelay().registerInterceptor(weak_from_this());
  if (auto center = application.environment().userNotificationCenter) {
    center_ = center;
    // Captures the handler itself rather than this object, so the callback keeps the handler
    // alive.
    centerObserver_ = center->addDelegateCallbackObserver(
        [handler = handler_](const UNNotification& notification) { handler->handle(notification.request.content.userInfo); });
  }
  return true;
}

void ClientNotificationHooks::setClient(std::weak_ptr<MessagingClient> client) {
  std::lock_guard lock(mutex_);
  client_ = std::move(client);
}

// Names exactly the three callbacks overridden below; the two must be kept in step.
bool ClientNotificationHooks::respondsTo(AppDelegateCallback callback) const {
  return callback == AppDelegateCallback::DidRegisterForRemoteNotifications ||
         callback == AppDelegateCallback::DidFailToRegisterForRemoteNotifications ||
         callback == AppDelegateCallback::DidReceiveRemoteNotification;
}

void ClientNotificationHooks::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                               const std::string& deviceToken) {
  std::shared_ptr<MessagingClient> client;
  {
    // The lock covers only taking a strong reference. The client is then called without the mutex,
    // so a call back into setClient cannot deadlock, and the reference keeps the client alive
    // meanwhile.
    std::lock_guard lock(mutex_);
    client = client_.lock();
  }
  if (client) client->setApnsToken(deviceToken, ApnsTokenType::Unknown);
}

void ClientNotificationHooks::didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Error& error) {
  log::warning("Messaging", "registration for remote notifications failed: " + error.describe());
}

void ClientNotificationHooks::didReceiveRemoteNotification(UIApplication&, const Value& userInfo,
                                                           FetchCompletion completion) {
  handler_->handle(userInfo);
  // Answered before returning, so an app link posted by the handler may still be waiting on the
  // main queue.
  completion(UIBackgroundFetchResult::NoData);
}

}  // namespace zol::messaging
