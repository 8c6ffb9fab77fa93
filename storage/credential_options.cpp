/*
 * Turns a loosely typed options value into a CredentialOptions with its defaults filled in. read
 * starts from the defaults and overwrites fields whose keys hold usable values; textAt drops
 * values that are not text, and the two lookup functions map names through fixed tables. Bad input
 * is not reported as an error but falls back to a default.
 */
#include "storage/credential_options.h"

#include <array>
#include <utility>

namespace zol::storage {
namespace {

using access_control::kApplicationPassword;
using access_control::kBiometryAny;
using access_control::kBiometryCurrentSet;
using access_control::kDevicePasscode;
using access_control::kOr;
using access_control::kUserPresence;

constexpr std::array<std::pair<std::string_view, KeychainAccessible>, 6> kAccessible{{
    {"AccessibleWhenUnlocked", KeychainAccessible::WhenUnlocked},
    {"AccessibleAfterFirstUnlock", KeychainAccessible::AfterFirstUnlock},
    {"AccessibleAlways", KeychainAccessible::Always},
    {"AccessibleWhenPasscodeSetThisDeviceOnly", KeychainAccessible::WhenPasscodeSetThisDeviceOnly},
    {"AccessibleWhenUnlockedThisDeviceOnly", KeychainAccessible::WhenUnlockedThisDeviceOnly},
    {"AccessibleAfterFirstUnlockThisDeviceOnly", KeychainAccessible::AfterFirstUnlockThisDeviceOnly},
}};

// The two combined entries join their constraints with kOr, so either biometry or the device
// passcode is enough to use the item.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kAccessControl{{
    {"UserPresence", kUserPresence},
    {"BiometryAny", kBiometryAny},
    {"BiometryCurrentSet", kBiometryCurrentSet},
    {"DevicePasscode", kDevicePasscode},
    {"BiometryAnyOrDevicePasscode", kBiometryAny | kOr | kDevicePasscode},
    {"BiometryCurrentSetOrDevicePasscode", kBiometryCurrentSet | kOr | kDevicePasscode},
    {"ApplicationPassword", kApplicationPassword},
}};

std::optional<std::string> textAt(const Value& options, const char* key) {
  auto found = options.find(key);
  if (found == options.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// Names must match exactly, including case: "accessibleAlways" is not in the table and gives
// AfterFirstUnlock, as a number or null would.
KeychainAccessible accessibleNamed(const Value& value) {
  if (value.is_string()) {
    for (const auto& [name, accessible] : kAccessible) {
      if (value.get_ref<const std::string&>() == name) return accessible;
    }
  }
  return KeychainAccessible::AfterFirstUnlock;
}

// An unknown name gives 0, the same as a missing option, and CredentialStorage::store then sets
// plain accessibility without an access control object.
std::uint32_t accessControlFlagsNamed(const Value& value) {
  if (value.is_string()) {
    for (const auto& [name, flags] : kAccessControl) {
      if (value.get_ref<const std::string&>() == name) return flags;
    }
  }
  return 0;
}

CredentialOptions CredentialOptions::read(const Value& options, const std::string& bundleIdentifier) {
  CredentialOptions read;
  // Set before the type check, so a null or non-dictionary value still yields the bundle
  // identifier as service.
  read.service = bundleIdentifier;
  if (!options.is_object()) return read;
  if (auto service = textAt(options, "service")) read.service = std::move(*service);
  if (auto server = textAt(options, "server")) read.server = std::move(*server);
  read.accessGroup = textAt(options, "accessGroup");
  if (auto accessible = options.find("accessible"); accessible != options.end()) {
    read.accessible = accessibleNamed(*accessible);
  }
  if (auto control = options.find("accessControl"); control != options.end()) {
    read.accessControlFlags = accessControlFlagsNamed(*control);
  }
  if (auto prompt = options.find("authenticationPrompt"); prompt != options.end() && prompt->is_object()) {
    read.promptTitle = textAt(*prompt, "title");
  }
  // A missing or non-text value compares unequal, so the policy stays DeviceOwnerAuthentication,
  // which also accepts the passcode.
  if (textAt(options, "authenticationType") == "AuthenticationWithBiometrics") {
    read.authenticationPolicy = LAPolicy::DeviceOwnerAuthenticationWithBiometrics;
  }
  // The value is not looked at, so cloudSync set to false also turns syncing on.
  read.cloudSync = options.contains("cloudSync");
  return read;
}

}  // namespace zol::storage
