/*
 * Hands out the device's check-in, from memory while it is valid and from the service otherwise.
 * ensure either answers at once or puts the caller in waiters_ and starts checkIn, whose outcomes
 * all reach the callers through finish. A non-empty waiters_ is also the sign that a check-in is
 * running. load has to run before ensure for a stored check-in to be found.
 */
#include "messaging/registration/checkin_service.h"

#include "messaging/registration/registration_error.h"

namespace zol::messaging {

CheckinService::CheckinService(Parts parts) : parts_(std::move(parts)) {}

void CheckinService::load() { current_ = parts_.store->load(); }

std::optional<std::string> CheckinService::storedLocale() const {
  auto stored = parts_.standardDefaults.objectForKey(kRegistrationLocaleKey);
  if (!stored || !stored->is_string()) return std::nullopt;
  return stored->get<std::string>();
}

// More than a test: it also stores the current locale when none is stored or it has changed, so
// that later calls compare against the new one.
bool CheckinService::currentIsValid() {
  if (!current_.hasCredentials()) return false;
  const std::string locale = parts_.device().locale;
  const auto stored = storedLocale();
  if (stored && *stored != locale) {
    parts_.standardDefaults.setObject(kRegistrationLocaleKey, locale);
    parts_.standardDefaults.synchronize();
    return false;
  }
  if (!stored) {
    parts_.standardDefaults.setObject(kRegistrationLocaleKey, locale);
    parts_.standardDefaults.synchronize();
    return true;
  }
  const std::int64_t age = parts_.wallClock->millisecondsSince1970() - current_.lastCheckinMilliseconds;
  // An age of exactly 604'800'000 is already too old. A clock set back before the last check-in
  // gives a negative age, which counts as valid.
  return age < kCheckinValidMilliseconds;
}

void CheckinService::ensure(Completion completion) {
  // Has to come before the validity test, or a second caller could start another check-in beside
  // the running one.
  if (!waiters_.empty()) {
    waiters_.push_back(std::move(completion));
    return;
  }
  if (currentIsValid()) return completion(current_);
  waiters_.push_back(std::move(completion));
  checkIn();
}

void CheckinService::checkIn() {
  auto address = parts_.endpoints->checkin();
  if (!address) {
    // Posted, not called directly, so that ensure returns before the completions run.
    parts_.queue->post([self = shared_from_this(), error = address.error()] { self->finish(unexpected(error)); });
    return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = *address;
  request.headers = {{"content-type", "application/json"}};
  request.body = checkinRequestBody(current_, parts_.device()).dump();
  parts_.https->send(std::move(request), [self = shared_from_this()](Expected<HttpResponse> response) {
    // current_ and waiters_ have no lock, so the answer is handled on the registration queue.
    // Holding self keeps the service alive until then.
    self->parts_.queue->post([self, response = std::move(response)] {
      if (!response) return self->finish(unexpected(response.error()));
      if (response->status < 200 || response->status > 299)
        return self->finish(unexpected(registration_errors::make(
            RegistrationErrorCode::Unknown,
            "Device check-in failed with HTTP status " + std::to_string(response->status) + ".")));
      auto record = parseCheckinResponse(response->body, self->parts_.wallClock->millisecondsSince1970());
      if (!record) return self->finish(unexpected(record.error()));
      // Saved before it becomes current, so waiters receive a new check-in only once it is stored.
      if (auto stored = self->parts_.store->save(*record); !stored) {
        self->current_ = CheckinRecord{};
        return self->finish(unexpected(stored.error()));
      }
      self->current_ = *record;
      self->finish(*record);
    });
  });
}

void CheckinService::finish(const Expected<CheckinRecord>& result) {
  // The list is emptied before the calls because a completion may call ensure again. That call
  // then starts afresh and does not grow the vector being walked.
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto& waiter : waiters) waiter(result);
}

Expected<void> CheckinService::remove() {
  current_ = CheckinRecord{};
  return parts_.store->remove();
}

}  // namespace zol::messaging
