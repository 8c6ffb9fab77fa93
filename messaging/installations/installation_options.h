#pragma once
// What the installation client needs of an instance's options, and their checks:
// instance name, API key, application identifier and project identifier must be set,
// and the API key must be 39 URL-safe Base64 characters starting with "A". Pure.

#include <optional>
#include <string>
#include <string_view>

#include "messaging/service_rejection.h"
#include "platform/expected.h"

namespace zol::messaging {

inline constexpr std::string_view kInstallationsExceptionName = "com.zol.installations.options";

struct InstallationOptions {
  std::string appName;  // the instance's internal name
  std::string apiKey;
  std::string appId;
  std::string projectId;
  std::string senderId;
  std::optional<std::string> appGroupId;
  bool isDefaultApp = false;

  // The first problem as an exception of kInstallationsExceptionName.
  Expected<void, ServiceException> validate() const;
};

}  // namespace zol::messaging
