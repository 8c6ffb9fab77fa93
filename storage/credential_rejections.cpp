/*
 * Turns a numeric error into the code and message given to the caller, asking the table first and
 * falling back to the error's own message.
 */
#include "storage/credential_rejections.h"

namespace zol::storage {

// The texts are string literals, so the pointer stays valid and must not be freed; null means the
// code is not in the table.
const char* credentialRejectionMessage(long code) {
  switch (code) {
    case -34018: return "Internal error when a required entitlement isn't present.";
    case -26275: return "Unable to decode the provided data.";
    case -25308: return "User interaction is not allowed.";
    case -25300: return "The specified item could not be found in the keychain.";
    case -25299: return "The specified item already exists in the keychain.";
    case -25293: return "The user name or passphrase you entered is not correct.";
    case -25291: return "No keychain is available. You may need to restart your computer.";
    case -909: return "Bad parameter or invalid state for operation.";
    case -128: return "User canceled the operation.";
    case -108: return "Failed to allocate memory.";
    case -50: return "One or more parameters passed to a function where not valid.";
    case -49: return "File already open with with write permission.";
    case -36: return "I/O error.";
    case -4: return "Function or operation not implemented.";
    default: return nullptr;
  }
}

CredentialRejection credentialRejection(const Error& error) {
  // An error with code -25300 gives "-25300" and the table's text, while code 7 gives "7" and
  // error.message.
  const char* message = credentialRejectionMessage(error.code);
  return {std::to_string(error.code), message ? message : error.message};
}

}  // namespace zol::storage
