#pragma once
// Installation identifiers: 22 characters of URL-safe Base64 made from a random UUID
// behind a 0111xxxx byte, so each starts with "c", "d", "e" or "f". Any thread.

#include <array>
#include <cstdint>
#include <string>

namespace zol::messaging {

inline constexpr std::size_t kInstallationIdLength = 22;

// The identifier for these UUID bytes.
std::string installationIdentifierFrom(const std::array<std::uint8_t, 16>& uuid);
// From a new random UUID.
std::string generateInstallationIdentifier();

}  // namespace zol::messaging
