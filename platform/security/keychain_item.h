#pragma once
// Keychain item attributes, queries and results (the dictionaries of SecItemAdd,
// SecItemCopyMatching, SecItemUpdate and SecItemDelete, as typed values).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/security/security_status.h"

namespace zol {

class SecKey;

enum class KeychainItemClass { GenericPassword, InternetPassword, Key };

// kSecAttrAccessible*. On this device the screen is always unlocked, so only the
// passcode and this-device-only distinctions change anything.
enum class KeychainAccessible {
  WhenUnlocked,
  AfterFirstUnlock,
  Always,
  WhenPasscodeSetThisDeviceOnly,
  WhenUnlockedThisDeviceOnly,
  AfterFirstUnlockThisDeviceOnly,
};

// SecAccessControlCreateFlags.
namespace access_control {
inline constexpr std::uint32_t kUserPresence = 1u << 0;
inline constexpr std::uint32_t kBiometryAny = 1u << 1;
inline constexpr std::uint32_t kBiometryCurrentSet = 1u << 3;
inline constexpr std::uint32_t kDevicePasscode = 1u << 4;
inline constexpr std::uint32_t kOr = 1u << 14;
inline constexpr std::uint32_t kAnd = 1u << 15;
inline constexpr std::uint32_t kPrivateKeyUsage = 1u << 30;
inline constexpr std::uint32_t kApplicationPassword = 1u << 31;
}  // namespace access_control

// SecAccessControlRef: accessibility plus the flags a use of the item must satisfy.
struct AccessControl {
  KeychainAccessible accessible = KeychainAccessible::WhenPasscodeSetThisDeviceOnly;
  std::uint32_t flags = 0;
};

// SecAccessControlCreateWithFlags: fails with kParam for flags no item could satisfy
// (unknown bits, or both kOr and kAnd).
Expected<AccessControl> makeAccessControl(KeychainAccessible accessible, std::uint32_t flags);

// kSecAttrSynchronizable: a stored item is No or Yes; a query may also match Any.
enum class Synchronizable { No, Yes, Any };
enum class MatchLimit { One, All };
// kSecUseAuthenticationUI: Fail answers kInteractionNotAllowed where a prompt would be needed.
enum class AuthenticationUI { Allow, Fail };
enum class KeyType { RSA };
enum class KeyClass { Public, Private };

// The attributes an item is stored with (SecItemAdd). For a key class item the data
// is the key's external representation (PKCS#1 DER).
struct KeychainItemAttributes {
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::optional<std::string> service;      // generic password
  std::optional<std::string> server;       // internet password
  std::optional<std::string> account;
  std::optional<std::string> label;
  std::optional<std::string> accessGroup;  // none: the application's default group
  std::optional<std::string> applicationTag;  // key (bytes)
  std::optional<KeyType> keyType;
  std::optional<KeyClass> keyClass;
  std::optional<int> keySizeInBits;
  bool synchronizable = false;
  bool dataProtectionKeychain = false;
  // Exactly one protection: the access control, else the accessibility (default
  // AfterFirstUnlock).
  std::optional<KeychainAccessible> accessible;
  std::optional<AccessControl> accessControl;
  std::string data;  // kSecValueData; encrypted at rest
};

// What SecItemCopyMatching, SecItemUpdate and SecItemDelete match on: every attribute
// given must be equal; synchronizable No unless asked; every entitled group unless one
// is named.
struct KeychainQuery {
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::optional<std::string> service;
  std::optional<std::string> server;
  std::optional<std::string> account;
  std::optional<std::string> label;
  std::optional<std::string> accessGroup;
  std::optional<std::string> applicationTag;
  std::optional<KeyType> keyType;
  std::optional<KeyClass> keyClass;
  std::optional<std::int64_t> persistentReference;  // kSecValuePersistentRef
  Synchronizable synchronizable = Synchronizable::No;
  bool dataProtectionKeychain = false;

  // Copying only.
  bool returnAttributes = false;
  bool returnData = false;
  bool returnRef = false;  // keys: a SecKey
  MatchLimit matchLimit = MatchLimit::One;
  AuthenticationUI authenticationUI = AuthenticationUI::Allow;
  std::optional<std::string> operationPrompt;  // kSecUseOperationPrompt
};

// SecItemUpdate's attributes to change; unset ones are kept.
struct KeychainItemUpdate {
  std::optional<std::string> account;
  std::optional<std::string> label;
  std::optional<std::string> data;
};

// One matched item: every attribute; data and key only when asked for.
struct KeychainItem {
  std::int64_t persistentReference = 0;
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::optional<std::string> service;
  std::optional<std::string> server;
  std::optional<std::string> account;
  std::optional<std::string> label;
  std::string accessGroup;
  std::optional<std::string> applicationTag;
  std::optional<KeyType> keyType;
  std::optional<KeyClass> keyClass;
  std::optional<int> keySizeInBits;
  bool synchronizable = false;
  KeychainAccessible accessible = KeychainAccessible::AfterFirstUnlock;
  std::optional<AccessControl> accessControl;
  std::string publicKey;  // keys: PKCS#1 RSAPublicKey DER (not secret)
  std::optional<std::string> data;
  std::shared_ptr<const SecKey> key;
};

// A copy's outcome: status 0 with at least one item, or a failure status and none.
struct KeychainMatch {
  OSStatus status = sec::kItemNotFound;
  std::vector<KeychainItem> items;
};

}  // namespace zol
