#pragma once
// One installation as stored on the device: per application identifier and instance
// name, its identifier, its registration status and, once registered, the refresh token
// and the current auth token. Stored as JSON; times are wall-clock seconds since 1970.
// Plain value; any thread.

#include <chrono>
#include <optional>
#include <string>

#include "platform/value.h"

namespace zol::messaging {

using WallTime = std::chrono::system_clock::time_point;

enum class RegistrationStatus { Unknown, Unregistered, Registered };

struct InstallationAuthToken {
  std::string token;
  WallTime expirationDate{};
  friend bool operator==(const InstallationAuthToken&, const InstallationAuthToken&) = default;
};

struct InstallationRecord {
  std::string appId;
  std::string appName;
  std::string installationId;
  RegistrationStatus status = RegistrationStatus::Unknown;
  std::optional<std::string> refreshToken;
  std::optional<InstallationAuthToken> authToken;
  std::optional<std::string> migrationToken;  // sent once, at registration

  bool isValid() const;
  bool isRegistered() const { return status == RegistrationStatus::Registered; }

  Value toJson() const;
  // None when `json` is not a stored record.
  static std::optional<InstallationRecord> fromJson(const Value& json);

  friend bool operator==(const InstallationRecord&, const InstallationRecord&) = default;
};

}  // namespace zol::messaging
