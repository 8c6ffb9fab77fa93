/*
 * Turns fetches and deletions into HTTP requests and classifies the replies. Both request builders
 * start from standardFields, append their own fields and let tokenRequest add the address, headers
 * and encoded body. The readers work on the body text alone, so the HTTP status has no part in
 * their verdict.
 */
#include "messaging/registration/token_requests.h"

#include "messaging/registration/form_encoding.h"
#include "messaging/registration/registration_error.h"

namespace zol::messaging {
namespace {

// The device field is left out while there is no check-in identity, and the scope when the caller
// has none, as a deletion may.
FormFields standardFields(const TokenRequestContext& context, const std::optional<std::string>& scope) {
  FormFields fields{{"X-osv", context.systemVersion}};
  if (!context.checkin.deviceId.empty()) fields.emplace_back("device", context.checkin.deviceId);
  if (scope) fields.emplace_back("X-scope", *scope);
  fields.emplace_back("plat", "2");
  fields.emplace_back("app", context.bundleId);
  fields.emplace_back("app_ver", context.appVersion);
  fields.emplace_back("X-cliv", "fiid-" + std::string(kRegistrationClientVersion));
  return fields;
}

// Encodes the fields into the body at once, so they must be complete before this call; headers can
// still be added to the result, as tokenFetchRequest does.
HttpRequest tokenRequest(const TokenRequestContext& context, const FormFields& fields) {
  HttpRequest request;
  request.method = "POST";
  request.url = context.address;
  request.headers = {{"Authorization", context.checkin.authorization()}, {"app", context.bundleId}};
  if (context.installationAuthToken)
    request.headers.push_back({"x-goog-firebase-installations-auth", *context.installationAuthToken});
  request.body = formBody(fields);
  return request;
}

// Looks for part as a whole colon-separated piece, not as a substring: "RST" is found in "abc:RST"
// but not in "abc:RSTX".
bool containsPart(std::string_view text, std::string_view part) {
  while (true) {
    const auto colon = text.find(':');
    // Without a colon, substr takes all the remaining text, so the last piece is compared before
    // the loop gives up.
    if (text.substr(0, colon) == part) return true;
    if (colon == std::string_view::npos) return false;
    text.remove_prefix(colon + 1);
  }
}

}  // namespace

// The sender goes out twice, as "sender" and as "X-subtype". Optional values that are absent are
// omitted, not sent empty.
HttpRequest tokenFetchRequest(const TokenRequestContext& context, const TokenFetch& fetch) {
  FormFields fields = standardFields(context, fetch.scope);
  fields.emplace_back("sender", fetch.sender);
  fields.emplace_back("X-subtype", fetch.sender);
  if (!fetch.installationId.empty()) fields.emplace_back("appid", fetch.installationId);
  if (fetch.apns) fields.emplace_back("apns_token", fetch.apns->text());
  if (fetch.gmpAppId) fields.emplace_back("gmp_app_id", *fetch.gmpAppId);
  HttpRequest request = tokenRequest(context, fields);
  request.headers.push_back({"info", context.checkin.versionInfo});
  return request;
}

HttpRequest tokenDeletionRequest(const TokenRequestContext& context, const TokenDeletion& deletion) {
  FormFields fields = standardFields(context, deletion.scope);
  fields.emplace_back("delete", "true");
  // Sent in addition to "delete", not in its place, when all tokens are to go.
  if (deletion.allTokens) fields.emplace_back("iid-operation", "delete");
  if (deletion.sender) fields.emplace_back("sender", *deletion.sender);
  if (!deletion.installationId.empty()) fields.emplace_back("appid", deletion.installationId);
  return tokenRequest(context, fields);
}

// The answer starts as Failed, so the branches that set just an error need not set the kind.
FetchAnswer readFetchAnswer(std::string_view body) {
  FetchAnswer answer;
  if (body.empty()) {
    answer.error = registration_errors::emptyResponse();
    return answer;
  }
  const auto values = parseKeyValueLines(body);
  // A usable token wins over an "Error" line. A token that isn't plain skips the error branch
  // altogether and ends as an invalid response, even if an "Error" line is present.
  if (auto token = values.find("token"); token != values.end() && !token->second.empty()) {
    if (isPlainToken(token->second)) {
      answer.kind = FetchAnswer::Kind::Token;
      answer.token = token->second;
      return answer;
    }
  } else if (auto error = values.find("Error"); error != values.end() && !error->second.empty()) {
    // Tested before "RST", so a reply with both parts is to be repeated. No error is filled in
    // here; the caller must go by the kind.
    if (containsPart(error->second, "PHONE_REGISTRATION_ERROR")) {
      answer.kind = FetchAnswer::Kind::PhoneRegistrationError;
    } else if (containsPart(error->second, "RST")) {
      answer.error = registration_errors::identityReset();
    } else {
      // The service's text is made printable before it becomes the failure reason.
      answer.error = registration_errors::make(RegistrationErrorCode::Unknown, printableText(error->second));
    }
    return answer;
  }
  answer.error = registration_errors::invalidFetchResponse();
  return answer;
}

// Looks at the prefix alone; what follows the equals sign is neither read nor checked.
Expected<void> readDeletionAnswer(std::string_view body) {
  if (body.empty()) return unexpected(registration_errors::emptyResponse());
  if (body.starts_with("deleted=") || body.starts_with("token=")) return {};
  return unexpected(registration_errors::invalidUnregisterResponse(printableText(body)));
}

}  // namespace zol::messaging
