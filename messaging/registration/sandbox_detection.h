#pragma once
// Whether this build talks to the APNs sandbox, for APNs tokens given without a type:
// production for applications from the App Store; otherwise the provisioning profile
// "embedded.mobileprovision" of the application bundle decides through its
// "Entitlements.aps-environment" ("development" means sandbox). A missing file, value or
// any read or parse problem means production. Pure apart from reading the file; any
// thread.

#include <filesystem>
#include <string_view>

namespace zol::messaging {

inline constexpr std::string_view kProvisioningProfileName = "embedded.mobileprovision";

// The profile is a signed envelope around a property list: bytes with the high bit
// set or zero become ".", and the text from "<plist" to "</plist>" is parsed.
bool provisioningProfileWantsSandbox(std::string_view profileBytes);

bool detectApnsSandbox(const std::filesystem::path& bundlePath, bool installedFromAppStore);

}  // namespace zol::messaging
