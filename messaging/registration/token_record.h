#pragma once
// One registration token as stored on the device, per sender and scope ("*" for the
// default token), with what it was fetched for: the application version and identifier
// and the APNs token. The freshness rule decides whether it may be reused. Plain value;
// any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "messaging/registration/apns_info.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kDefaultTokenScope = "*";
inline constexpr std::int64_t kTokenFreshMilliseconds = 604'800'000;  // 7 days

struct TokenRecord {
  std::string sender;
  std::string scope;
  std::string token;
  std::string appVersion;  // CFBundleShortVersionString at fetch time, "" when missing
  std::string appId;       // GOOGLE_APP_ID of GoogleService-Info.plist at fetch time, "" when none
  std::optional<ApnsInfo> apns;
  std::optional<std::int64_t> storedAtMilliseconds;  // since 1970

  Value toValue() const;
  // None when the value lacks the sender, scope or token.
  static std::optional<TokenRecord> fromValue(const Value& value);
};

// What a stored token is compared with.
struct TokenContext {
  std::string installationId;
  std::string appVersion;
  std::string appId;
  std::optional<std::string> storedLocale;
  std::string currentLocale;
  std::int64_t nowMilliseconds = 0;
};

// Stored within 7 days, for this installation, application version, application
// identifier and locale; never for the "fiam" scope.
bool isFresh(const TokenRecord& record, const TokenContext& context);

}  // namespace zol::messaging
