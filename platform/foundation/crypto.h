#pragma once
// Digests, Base64 and UUIDs. Digests run in the cryptography module, opened on first
// use; UUIDs take their bytes from the kernel.

#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol::crypto {

// Lower-case hex MD5 of the UTF-8 bytes of `text`.
std::string md5Hex(std::string_view text);
std::string sha256Hex(std::string_view bytes);
std::string base64Encode(std::string_view bytes);
Expected<std::string> base64Decode(std::string_view text);
// Upper-case RFC 4122 version 4 UUID text (NSUUID.UUIDString).
std::string uuidString();

}  // namespace zol::crypto
