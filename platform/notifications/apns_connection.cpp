/*
 * Answers registrations with the stored device token or with an answer set beforehand, and keeps a
 * bounded log of pushes. A registration picks its answer and saves the state under the mutex, then
 * posts the reply after the lock is released. The device token and the registered flag live in the
 * store; the next answer, the registered token and the push log last as long as this object.
 */
#include "platform/notifications/apns_connection.h"

#include "platform/foundation/random_bytes.h"
#include "platform/log.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "APNs";

// 32 random bytes, the size of a real device token.
std::string newDeviceToken() { return crypto::randomBytes(32); }

// A failed save is logged and the caller goes on: the store still holds the state in memory, so
// later loads return the same token.
void saveOrLog(NotificationStateStore& store, const AppNotificationState& state) {
  if (auto saved = store.save(state); !saved) {
    log::error(kLogCategory, "cannot keep the registration: " + saved.error().describe());
  }
}

}  // namespace

ApnsConnection::ApnsConnection(std::shared_ptr<NotificationStateStore> store, std::shared_ptr<TaskRunner> mainQueue)
    : store_(std::move(store)), mainQueue_(std::move(mainQueue)) {}

std::string ApnsConnection::deviceToken() {
  // The lock spans load and save, so two first calls at once cannot make two different tokens.
  std::lock_guard lock(mutex_);
  auto state = store_->load();
  if (state.deviceToken.empty()) {
    state.deviceToken = newDeviceToken();
    saveOrLog(*store_, state);
  }
  return state.deviceToken;
}

void ApnsConnection::registerApplication(RegistrationReply reply) {
  ApnsAnswer answer;
  {
    std::lock_guard lock(mutex_);
    auto state = store_->load();
    // A set answer is used up here. Its token goes to the application but not into the stored
    // state, so deviceToken() does not change.
    if (nextAnswer_) {
      answer = std::move(*nextAnswer_);
      nextAnswer_.reset();
    } else {
      if (state.deviceToken.empty()) state.deviceToken = newDeviceToken();
      answer = ApnsAnswer::withToken(state.deviceToken);
    }
    // Silence leaves an earlier registration as it was. A failure clears the flag, and
    // registeredToken_ too, because withFailure leaves the token empty.
    if (answer.kind != ApnsAnswer::Kind::Silence) {
      state.registeredForRemoteNotifications = answer.kind == ApnsAnswer::Kind::Token;
      registeredToken_ = answer.token;
    }
    // Registering again with the same outcome changes nothing and so writes nothing.
    if (!(state == store_->load())) saveOrLog(*store_, state);
  }
  switch (answer.kind) {
    case ApnsAnswer::Kind::Token:
      mainQueue_->post([reply = std::move(reply), token = std::move(answer.token)] { reply(token); });
      break;
    case ApnsAnswer::Kind::Failure:
      mainQueue_->post([reply = std::move(reply), message = std::move(answer.failureMessage)] {
        reply(unexpected(Error::make(std::string(kApnsErrorDomain), kApnsRegistrationFailedCode, message)));
      });
      break;
    case ApnsAnswer::Kind::Silence:
      log::info(kLogCategory, "the registration with APNs goes unanswered");
      break;
  }
}

void ApnsConnection::unregisterApplication() {
  std::lock_guard lock(mutex_);
  auto state = store_->load();
  registeredToken_.clear();
  if (!state.registeredForRemoteNotifications) return;
  // The device token stays stored, so registering again later gives the same one.
  state.registeredForRemoteNotifications = false;
  saveOrLog(*store_, state);
}

bool ApnsConnection::isRegistered() const { return store_->load().registeredForRemoteNotifications; }

void ApnsConnection::setNextAnswer(ApnsAnswer answer) {
  std::lock_guard lock(mutex_);
  nextAnswer_ = std::move(answer);
}

std::optional<ApnsAnswer> ApnsConnection::nextAnswer() const {
  std::lock_guard lock(mutex_);
  return nextAnswer_;
}

std::string ApnsConnection::registeredToken() const {
  std::lock_guard lock(mutex_);
  return registeredToken_;
}

void ApnsConnection::recordPush(Value record) {
  std::lock_guard lock(mutex_);
  pushLog_.push_back(std::move(record));
  // The 65th push drops the first.
  if (pushLog_.size() > kMaxPushLog) pushLog_.erase(pushLog_.begin());
}

void ApnsConnection::amendPush(const std::string& identifier, const Value& changes) {
  std::lock_guard lock(mutex_);
  for (auto& record : pushLog_) {
    if (record.value("identifier", "") != identifier) continue;
    for (const auto& [key, value] : changes.items()) record[key] = value;
  }
}

Value ApnsConnection::pushLog() const {
  std::lock_guard lock(mutex_);
  return Value(pushLog_);
}

}  // namespace zol
