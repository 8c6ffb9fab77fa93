#pragma once
// The token endpoint's requests (fetch and delete, form bodies with the standard fields
// first) and the reading of its answers. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "messaging/registration/apns_info.h"
#include "messaging/registration/checkin_record.h"
#include "platform/expected.h"
#include "platform/https.h"

namespace zol::messaging {

inline constexpr std::string_view kRegistrationClientVersion = "12.10.0";

// What every token request carries.
struct TokenRequestContext {
  std::string address;        // the token endpoint
  std::string systemVersion;  // "17.5"
  std::string bundleId;
  std::string appVersion;
  CheckinRecord checkin;
  std::optional<std::string> installationAuthToken;
};

struct TokenFetch {
  std::string sender;
  std::string scope;
  std::string installationId;
  std::optional<ApnsInfo> apns;
  std::optional<std::string> gmpAppId;
};

struct TokenDeletion {
  std::optional<std::string> sender;
  std::optional<std::string> scope;
  std::string installationId;  // "" when none
  bool allTokens = false;      // every token of the installation at once
};

HttpRequest tokenFetchRequest(const TokenRequestContext& context, const TokenFetch& fetch);
HttpRequest tokenDeletionRequest(const TokenRequestContext& context, const TokenDeletion& deletion);

struct FetchAnswer {
  enum class Kind { Token, PhoneRegistrationError, Failed };
  Kind kind = Kind::Failed;
  std::string token;
  Error error;
};

// "token=..." is the token; "Error=..." a failure: PHONE_REGISTRATION_ERROR is to be
// repeated, RST a reset identity, anything else the service's text. A token that is
// not plain printable text counts as no token.
FetchAnswer readFetchAnswer(std::string_view body);
// Success when the body starts with "deleted=" or "token=".
Expected<void> readDeletionAnswer(std::string_view body);

}  // namespace zol::messaging
