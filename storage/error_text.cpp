/*
 * Turns errors and keychain statuses into fixed message texts, without keeping any state.
 */
#include "storage/error_text.h"

namespace zol::storage {

std::string errorTextForm(const Error& error) {
  // The message appears twice and is not escaped, so quotes inside it stay as they are.
  return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" + error.message +
         "\" UserInfo={NSLocalizedDescription=" + error.message + "}";
}

std::string keychainStatusText(OSStatus status) {
  switch (status) {
    case sec::kSuccess: return "success";
    case sec::kItemNotFound: return "error item not found";
    case sec::kDuplicateItem: return "error item already exists";
    case sec::kAuthFailed: return "error item authentication failed";
    // For example, -50 becomes "-50".
    default: return std::to_string(status);
  }
}

}  // namespace zol::storage
