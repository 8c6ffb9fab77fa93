/*
 * Decides between the APNs sandbox and production by looking for a development entitlement in the
 * bundle's provisioning profile. detectApnsSandbox settles the cases that need no parsing and
 * reads the file, then provisioningProfileWantsSandbox examines its bytes. Each check that fails
 * falls back to production.
 */
#include "messaging/registration/sandbox_detection.h"

#include <string>

#include "platform/foundation/file_system.h"
#include "platform/foundation/property_list.h"
#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";

}  // namespace

bool provisioningProfileWantsSandbox(std::string_view profileBytes) {
  std::string text(profileBytes);
  // Each byte is replaced one for one in a copy, so binary data around the property list cannot
  // upset the text search or the parser.
  for (char& c : text)
    if ((static_cast<unsigned char>(c) & 0x80) != 0 || c == '\0') c = '.';
  constexpr std::string_view kEnd = "</plist>";
  const auto start = text.find("<plist");
  if (start == std::string::npos) return false;
  const auto end = text.find(kEnd, start);
  if (end == std::string::npos) return false;
  // The length includes the closing tag's 8 characters: with start 60 and end 1000, 948 characters
  // are taken.
  auto plist = parsePropertyList(text.substr(start, end + kEnd.size() - start));
  if (!plist || !plist->is_object()) return false;
  auto entitlements = plist->find("Entitlements");
  if (entitlements == plist->end() || !entitlements->is_object()) return false;
  auto environment = entitlements->find("aps-environment");
  return environment != entitlements->end() && environment->is_string() &&
         environment->get<std::string>() == "development";
}

// The store check comes first, so such installs never touch the file. A missing profile is silent,
// while one that exists but can't be read is logged.
bool detectApnsSandbox(const std::filesystem::path& bundlePath, bool installedFromAppStore) {
  if (installedFromAppStore) return false;
  const auto path = bundlePath / kProvisioningProfileName;
  if (!fs::exists(path)) return false;
  auto bytes = fs::readFile(path);
  if (!bytes) {
    log::warning(kLogCategory, "Cannot read the provisioning profile; APNs tokens count as production: " +
                                   bytes.error().describe());
    return false;
  }
  return provisioningProfileWantsSandbox(*bytes);
}

}  // namespace zol::messaging
