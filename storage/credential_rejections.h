#pragma once
// How the credential store words a failure for the script application: the code is
// the decimal text of the error's numeric code, the message comes from the table of
// known Keychain statuses, else the error's own description. Pure; thread-safe.

#include <string>

#include "platform/expected.h"

namespace zol::storage {

struct CredentialRejection {
  std::string code;
  std::string message;
};

CredentialRejection credentialRejection(const Error& error);
// The table's message for `code`, or nothing.
const char* credentialRejectionMessage(long code);

}  // namespace zol::storage
