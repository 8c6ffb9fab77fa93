/*
 * Holds the identifiers and push state of one messaging client and decides whether auto-init is
 * on. The identifiers are fixed at construction, while the APNs token, its type and the turned-on
 * handler share one mutex. The switch is never cached: each read goes back to user defaults, then
 * the configuration, then the data-collection callback.
 */
#include "messaging/messaging_client.h"

#include "messaging/app_configuration.h"

namespace zol::messaging {

Expected<std::shared_ptr<MessagingClient>, ServiceException> MessagingClient::create(Config config) {
  if (config.senderId.empty())
    return Unexpected<ServiceException>{
        ServiceException{std::string(kMessagingExceptionName), std::string(kMissingSenderIdReason)}};
  return std::shared_ptr<MessagingClient>(new MessagingClient(std::move(config)));
}

MessagingClient::MessagingClient(Config config)
    : senderId_(std::move(config.senderId)),
      appId_(std::move(config.appId)),
      standardDefaults_(config.standardDefaults),
      configuration_(config.configuration),
      dataCollectionEnabled_(std::move(config.dataCollectionEnabled)),
      installations_(std::move(config.installations)) {}

void MessagingClient::setApnsToken(std::string tokenBytes, ApnsTokenType type) {
  std::lock_guard lock(mutex_);
  apnsToken_ = std::move(tokenBytes);
  apnsTokenType_ = type;
}

std::optional<std::string> MessagingClient::apnsToken() const {
  std::lock_guard lock(mutex_);
  return apnsToken_;
}

ApnsTokenType MessagingClient::apnsTokenType() const {
  std::lock_guard lock(mutex_);
  return apnsTokenType_;
}

bool MessagingClient::autoInitEnabled() const {
  // A stored value of another type, such as a text, is passed over and the next source decides. A
  // stored number is on unless it is 0.
  if (auto stored = standardDefaults_.objectForKey(kAutoInitEnabledKey); stored && (stored->is_boolean() || stored->is_number()))
    return stored->is_boolean() ? stored->get<bool>() : stored->get<double>() != 0;
  if (auto flag = configuration_.infoFlag(kAutoInitDefaultFlag)) return *flag;
  return dataCollectionEnabled_ ? dataCollectionEnabled_() : true;
}

void MessagingClient::setAutoInitEnabled(bool enabled) {
  // Read before the store, since afterwards it would return the new value and the change from off
  // to on could not be seen.
  const bool wasEnabled = autoInitEnabled();
  standardDefaults_.setObject(kAutoInitEnabledKey, enabled);
  standardDefaults_.synchronize();
  // Copied under the lock but called after it is released, so the handler may call back into this
  // client without deadlocking.
  std::function<void()> turnedOn;
  {
    std::lock_guard lock(mutex_);
    turnedOn = autoInitTurnedOn_;
  }
  if (!wasEnabled && enabled && turnedOn) turnedOn();
}

void MessagingClient::setAutoInitTurnedOnHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  autoInitTurnedOn_ = std::move(handler);
}

}  // namespace zol::messaging
