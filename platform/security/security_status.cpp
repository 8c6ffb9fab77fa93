/*
 * Turns a status code into its text, wraps that text in the sentence an NSError would show, and
 * packs both into an Error.
 */
#include "platform/security/security_status.h"

namespace zol {

std::string securityStatusMessage(OSStatus status) {
  switch (status) {
    case sec::kSuccess: return "No error.";
    case sec::kUnimplemented: return "Function or operation not implemented.";
    case sec::kIO: return "I/O error.";
    case sec::kParam: return "One or more parameters passed to a function were not valid.";
    case sec::kAllocate: return "Failed to allocate memory.";
    case sec::kUserCanceled: return "User canceled the operation.";
    case sec::kBadReq: return "Bad parameter or invalid state for operation.";
    case sec::kNotAvailable: return "No keychain is available. You may need to restart your computer.";
    case sec::kAuthFailed: return "The user name or passphrase you entered is not correct.";
    case sec::kDuplicateItem: return "The specified item already exists in the keychain.";
    case sec::kItemNotFound: return "The specified item could not be found in the keychain.";
    case sec::kInteractionNotAllowed: return "User interaction is not allowed.";
    case sec::kDecode: return "Unable to decode the provided data.";
    case sec::kMissingEntitlement: return "A required entitlement isn't present.";
    // A code without a text of its own still shows its number: 7 gives "OSStatus 7".
    default: return "OSStatus " + std::to_string(status);
  }
}

std::string securityStatusDescription(OSStatus status) {
  std::string message = securityStatusMessage(status);
  // The sentence below adds its own full stop, so the one ending most texts is dropped first to
  // avoid two. A text without one is left whole: 7 ends in "(OSStatus error 7 - OSStatus 7.)".
  if (!message.empty() && message.back() == '.') message.pop_back();
  return "The operation couldn\u2019t be completed. (OSStatus error " + std::to_string(status) + " - " + message + ".)";
}

// The numeric status stays in the error as its code, so callers can compare it without parsing the
// description.
Error securityError(OSStatus status) {
  return Error::make(std::string(kOSStatusErrorDomain), status, securityStatusDescription(status));
}

}  // namespace zol
