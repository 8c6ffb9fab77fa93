/*
 * Builds the client's error values, each pairing a code with a readable reason. Callers inside the
 * client can test the code, the HTTP status or the underlying error, while toError flattens the
 * value for everyone else.
 */
#include "messaging/installations/installations_error.h"

namespace zol::messaging {

InstallationsError InstallationsError::tooManyRequests() {
  return {InstallationsErrorCode::TooManyRequests, "Too many server requests.", 0, std::nullopt};
}

InstallationsError InstallationsError::network(Error underlying) {
  return {InstallationsErrorCode::NetworkFailure, "Network connection error.", 0, std::move(underlying)};
}

// The address and the whole response body become part of the reason, so they travel wherever the
// reason is shown or passed on.
InstallationsError InstallationsError::server(std::string_view url, long status, std::string_view body) {
  std::string reason = "The server responded with an error: \n - URL: " + std::string(url) +
                       " \n - HTTP status code: " + std::to_string(status) + " \n - Response body: " + std::string(body);
  // The status is also kept as a number, which isHttpStatus compares; matching on the text is not
  // needed.
  return {InstallationsErrorCode::ServerResponse, std::move(reason), status, std::nullopt};
}

InstallationsError InstallationsError::invalidJson() {
  return {InstallationsErrorCode::ResponseFormat, "Failed to serialize JSON data.", 0, std::nullopt};
}

InstallationsError InstallationsError::missingField(std::string_view field) {
  return {InstallationsErrorCode::ResponseFormat, "A required response field with name " + std::string(field) + " is missing",
          0, std::nullopt};
}

InstallationsError InstallationsError::notFound(std::string_view appId, std::string_view appName) {
  return {InstallationsErrorCode::NotFound,
          "Installation for appID " + std::string(appId) + " appName " + std::string(appName) + " not found", 0,
          std::nullopt};
}

// The keychain status appears only in the text; httpStatus stays 0, as it is reserved for HTTP
// answers.
InstallationsError InstallationsError::keychain(std::string_view function, long status) {
  return {InstallationsErrorCode::KeychainFailure, std::string(function) + " (" + std::to_string(status) + ")", 0,
          std::nullopt};
}

// Only code and reason survive: httpStatus and the underlying error have to be read before
// converting.
Error InstallationsError::toError() const {
  return Error::make(std::string(kInstallationsErrorDomain), static_cast<long>(code), reason);
}

}  // namespace zol::messaging
