#pragma once
// The options dictionary of the credential store's operations, read with its
// defaults: service (the bundle identifier), server (""), access group, accessibility,
// access-control flags, prompt title, authentication policy and cloud sync (true when
// the key is present at all). Pure; thread-safe.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/local_authentication.h"
#include "platform/security/keychain_item.h"
#include "platform/value.h"

namespace zol::storage {

struct CredentialOptions {
  std::string service;
  std::string server;
  std::optional<std::string> accessGroup;
  KeychainAccessible accessible = KeychainAccessible::AfterFirstUnlock;
  std::uint32_t accessControlFlags = 0;
  std::optional<std::string> promptTitle;
  LAPolicy authenticationPolicy = LAPolicy::DeviceOwnerAuthentication;
  bool cloudSync = false;

  // `options` may be null or not a dictionary: every default then applies.
  static CredentialOptions read(const Value& options, const std::string& bundleIdentifier);
};

// The accessibility named by an "accessible" value; AfterFirstUnlock for any other.
KeychainAccessible accessibleNamed(const Value& value);
// The flags named by an "accessControl" value; 0 for any other value or type.
std::uint32_t accessControlFlagsNamed(const Value& value);

}  // namespace zol::storage
