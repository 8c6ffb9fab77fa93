#pragma once
// Texts of errors and Keychain statuses as the biometric module puts them into its
// messages. Pure; thread-safe.

#include <string>

#include "platform/expected.h"
#include "platform/security/security_status.h"

namespace zol::storage {

// An NSError's description: Error Domain=<domain> Code=<code> "<message>"
// UserInfo={NSLocalizedDescription=<message>}
std::string errorTextForm(const Error& error);
// "success", "error item not found", "error item already exists", "error item
// authentication failed", else the decimal status.
std::string keychainStatusText(OSStatus status);

}  // namespace zol::storage
