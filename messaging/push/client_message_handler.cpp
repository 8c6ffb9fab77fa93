/*
 * Filters repeated payloads by identifier, then acts on what is left: a time-bound message becomes
 * a local notification request, and an app link is posted to the main queue. The two actions are
 * independent, so one payload may cause both. Background messages are checked against the stored
 * memory first and the in-process set second; other messages meet only the set. A payload without
 * an identifier skips both checks and is handled at each delivery.
 */
#include "messaging/push/client_message_handler.h"

#include <cctype>
#include <cstdlib>

#include "messaging/push/message_record.h"
#include "messaging/push/time_bound_message.h"
#include "platform/log.h"
#include "platform/uikit/ui_application.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";

bool isBackgroundMessage(const Value& payload) {
  auto aps = payload.find("aps");
  if (aps == payload.end() || !aps->is_object()) return false;
  auto flag = aps->find("content-available");
  return flag != aps->end() && payloadTruth(*flag);
}

Duration timeToLive(const Value& payload) {
  auto found = payload.find("gcm.ttl");
  if (found != payload.end()) {
    if (found->is_number()) return std::chrono::seconds(found->get<std::int64_t>());
    // Text is read up to its first non-digit: "3600" gives an hour. Text with no leading number
    // gives 0, which puts the expiry at now, so the memory keeps nothing.
    if (found->is_string()) return std::chrono::seconds(std::atoll(found->get<std::string>().c_str()));
  }
  return kDefaultBackgroundMessageTtl;
}

// A URL needs a scheme ("https:") before anything else.
bool looksLikeUrl(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return text.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

ClientMessageHandler::ClientMessageHandler(std::shared_ptr<UNUserNotificationCenter> center,
                                           std::shared_ptr<TaskRunner> mainQueue,
                                           std::shared_ptr<BackgroundMessageMemory> memory)
    : center_(std::move(center)), mainQueue_(std::move(mainQueue)), memory_(std::move(memory)) {}

void ClientMessageHandler::handle(const Value& payload) {
  if (!payload.is_object() || payload.empty()) return;
  if (const std::string identifier = payloadText(payload, "gcm.message_id"); !identifier.empty()) {
    if (!isNew(payload, identifier)) return;
  }
  if (isTimeBound(payload)) scheduleTimeBound(payload);
  if (const std::string link = payloadText(payload, "gcm.app_link"); !link.empty()) offerAppLink(link);
}

bool ClientMessageHandler::isNew(const Value& payload, const std::string& identifier) {
  // The memory has the last word for background messages: a live entry refuses even a time-bound
  // one. Without a memory, only the in-process set applies.
  if (isBackgroundMessage(payload) && memory_) {
    const Date now = mainQueue_->clock().wallNow();
    const Date expiry = now + std::chrono::duration_cast<Date::duration>(timeToLive(payload));
    if (memory_->rememberUnlessKnown(identifier, now, expiry)) return false;
  }
  std::lock_guard lock(mutex_);
  const bool first = handled_.insert(identifier).second;
  // A time-bound repeat passes although its identifier is already in the set, so it is scheduled
  // again.
  return first || isTimeBound(payload);
}

void ClientMessageHandler::scheduleTimeBound(const Value& payload) {
  if (!center_) return;
  auto moment = timeBoundMoment(payload, center_->calendar(), mainQueue_->clock().wallNow());
  if (!moment) {
    log::info(kLogCategory, "a time-bound message is dropped: " + moment.error().message);
    return;
  }
  // The completion captures nothing, so it does not depend on this handler still existing when it
  // runs.
  center_->addNotificationRequest(timeBoundRequest(payload, *moment, center_->calendar()),
                                  [](std::optional<Error> error) {
                                    if (error)
                                      log::warning(kLogCategory,
                                                   "could not schedule a time-bound message: " + error->describe());
                                  });
}

void ClientMessageHandler::offerAppLink(const std::string& link) {
  if (!looksLikeUrl(link)) {
    log::info(kLogCategory, "gcm.app_link is not a URL; it is not offered");
    return;
  }
  // The task holds its own copy of the link and does not use this handler, so it may outlive it.
  // The application and its delegate are looked up when the task runs, not when it is posted.
  mainQueue_->post([link] {
    UIApplication* application = UIApplication::shared();
    if (!application) return;
    auto& callbacks = application->delegateCallbacks();
    if (!callbacks.respondsTo(AppDelegateCallback::ContinueUserActivity)) return;
    NSUserActivity activity{std::string(NSUserActivityTypeBrowsingWeb), link, Value::object()};
    callbacks.continueUserActivity(*application, activity, [](const Value&) {});
  });
}

}  // namespace zol::messaging
