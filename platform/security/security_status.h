#pragma once
// Security framework status codes (OSStatus) and their texts. Keychain failures become
// Errors of the domain "NSOSStatusErrorDomain" with the status as code.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol {

using OSStatus = std::int32_t;

inline constexpr std::string_view kOSStatusErrorDomain = "NSOSStatusErrorDomain";

namespace sec {
inline constexpr OSStatus kSuccess = 0;
inline constexpr OSStatus kUnimplemented = -4;
inline constexpr OSStatus kIO = -36;
inline constexpr OSStatus kParam = -50;
inline constexpr OSStatus kAllocate = -108;
inline constexpr OSStatus kUserCanceled = -128;
inline constexpr OSStatus kBadReq = -909;
inline constexpr OSStatus kNotAvailable = -25291;
inline constexpr OSStatus kAuthFailed = -25293;
inline constexpr OSStatus kDuplicateItem = -25299;
inline constexpr OSStatus kItemNotFound = -25300;
inline constexpr OSStatus kInteractionNotAllowed = -25308;
inline constexpr OSStatus kDecode = -26275;
inline constexpr OSStatus kMissingEntitlement = -34018;
}  // namespace sec

// SecCopyErrorMessageString: the status's own text, or "OSStatus <n>" for an unknown one.
std::string securityStatusMessage(OSStatus status);
// The localised description of the status's NSError, as Foundation words it:
// "The operation couldn’t be completed. (OSStatus error -25300 - <message>.)"
std::string securityStatusDescription(OSStatus status);
// An Error of kOSStatusErrorDomain carrying securityStatusDescription.
Error securityError(OSStatus status);

}  // namespace zol
