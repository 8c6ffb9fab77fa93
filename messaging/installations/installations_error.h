#pragma once
// Failures of the installation client, in the installations error domain. A failure
// from below (network, keychain) keeps its error as the underlying one. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::messaging {

inline constexpr std::string_view kInstallationsErrorDomain = "com.zol.installations";

enum class InstallationsErrorCode : long {
  Unknown = 0,
  KeychainFailure = 1,
  ServerResponse = 2,  // an HTTP status outside 200..299
  InvalidInput = 3,
  NetworkFailure = 4,
  TooManyRequests = 5,
  ResponseFormat = 6,  // not a JSON object, or a required field missing
  NotFound = 7,        // no stored record
};

struct InstallationsError {
  InstallationsErrorCode code = InstallationsErrorCode::Unknown;
  std::string reason;  // the failure reason
  long httpStatus = 0;  // with ServerResponse
  std::optional<Error> underlying;

  static InstallationsError tooManyRequests();
  static InstallationsError network(Error underlying);
  static InstallationsError server(std::string_view url, long status, std::string_view body);
  static InstallationsError invalidJson();
  static InstallationsError missingField(std::string_view field);
  static InstallationsError notFound(std::string_view appId, std::string_view appName);
  // "<function> (<status>)"
  static InstallationsError keychain(std::string_view function, long status);

  bool isHttpStatus(long status) const { return code == InstallationsErrorCode::ServerResponse && httpStatus == status; }
  // As a platform error of kInstallationsErrorDomain, for callers outside the client.
  Error toError() const;
};

template <typename T>
using InstallationsResult = Expected<T, InstallationsError>;

inline Unexpected<InstallationsError> failed(InstallationsError error) { return {std::move(error)}; }

}  // namespace zol::messaging
