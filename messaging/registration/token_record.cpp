/*
 * Converts token records to and from their stored form and judges whether a stored token may be
 * reused. Reading is lenient about the optional fields, and what is lost there shows up later as a
 * token that isn't fresh.
 */
#include "messaging/registration/token_record.h"

namespace zol::messaging {
namespace {

// A missing key and a value that isn't a string both give "".
std::string textOf(const Value& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Value TokenRecord::toValue() const {
  Value value{{"sender", sender}, {"scope", scope}, {"token", token}, {"appVersion", appVersion}, {"appId", appId}};
  if (apns) value["apns"] = apns->toValue();
  if (storedAtMilliseconds) value["storedAt"] = *storedAtMilliseconds;
  return value;
}

std::optional<TokenRecord> TokenRecord::fromValue(const Value& value) {
  if (!value.is_object()) return std::nullopt;
  TokenRecord record;
  record.sender = textOf(value, "sender");
  record.scope = textOf(value, "scope");
  record.token = textOf(value, "token");
  // A record without these three can't be looked up or used, so it is refused as a whole.
  if (record.sender.empty() || record.scope.empty() || record.token.empty()) return std::nullopt;
  record.appVersion = textOf(value, "appVersion");
  record.appId = textOf(value, "appId");
  if (auto apns = value.find("apns"); apns != value.end()) record.apns = ApnsInfo::fromValue(*apns);
  // A time that isn't an integer is dropped; the record still loads, but isFresh then rejects it.
  if (auto stored = value.find("storedAt"); stored != value.end() && stored->is_number_integer())
    record.storedAtMilliseconds = stored->get<std::int64_t>();
  return record;
}

bool isFresh(const TokenRecord& record, const TokenContext& context) {
  if (!record.storedAtMilliseconds) return false;
  // The token must begin with the installation ID. The empty ID is refused separately because
  // every string starts with "".
  if (context.installationId.empty() || !record.token.starts_with(context.installationId)) return false;
  if (record.scope == "fiam") return false;
  if (record.appVersion != context.appVersion || record.appId != context.appId) return false;
  if (!context.storedLocale || *context.storedLocale != context.currentLocale) return false;
  // The limit is exclusive: an age of 604'799'999 ms is fresh, 604'800'000 is not.
  const std::int64_t age = context.nowMilliseconds - *record.storedAtMilliseconds;
  return age < kTokenFreshMilliseconds;
}

}  // namespace zol::messaging
