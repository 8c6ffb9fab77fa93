/*
 * Checks options before use: the empty required fields are gathered into one message, and only
 * when there are none is the API key's form examined, stopping at the first fault.
 */
#include "messaging/installations/installation_options.h"

#include <cctype>
#include <vector>

namespace zol::messaging {
namespace {

constexpr std::size_t kApiKeyLength = 39;

Unexpected<ServiceException> problem(std::string reason) {
  return Unexpected<ServiceException>{ServiceException{std::string(kInstallationsExceptionName), std::move(reason)}};
}

}  // namespace

Expected<void, ServiceException> InstallationOptions::validate() const {
  // senderId and appGroupId are not looked at, so either may be empty or absent.
  std::vector<std::string> missing;
  if (appName.empty()) missing.push_back("instance name");
  if (apiKey.empty()) missing.push_back("API key");
  if (appId.empty()) missing.push_back("application identifier");
  if (projectId.empty()) missing.push_back("project identifier");
  if (!missing.empty()) {
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    return problem("The installation client cannot be configured; these options are empty: " + list + ".");
  }
  if (apiKey.size() != kApiKeyLength) return problem("API Key length must be " + std::to_string(kApiKeyLength) + " characters");
  // front() needs a non-empty string, which the length check has ensured by now.
  if (apiKey.front() != 'A') return problem("API Key must start with `A`");
  // Read as unsigned char because std::isalnum is undefined for negative values, which a plain
  // char above 127 may have.
  for (unsigned char c : apiKey)
    if (!std::isalnum(c) && c != '-' && c != '_')
      return problem("API Key must contain only base64 url-safe characters characters");
  return {};
}

}  // namespace zol::messaging
