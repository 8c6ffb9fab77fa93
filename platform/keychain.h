#pragma once
// The device keychain (Security's SecItem* and SecKey* calls). One database of the
// simulated device holds the items of every application run on it and outlives their
// containers, as on a phone. A Keychain object acts for one application: its access
// groups are what it is entitled to (the bundle identifier first, the default group
// for new items); naming any other group fails with sec::kMissingEntitlement, and
// queries without a group see only the entitled ones.
//
// Item data and private keys are encrypted at rest with a device key; nothing secret
// is logged or put into an error. Items that need a passcode and never leave the
// device (WhenPasscodeSetThisDeviceOnly) are deleted when the passcode is removed.
//
// Threading: every method is thread-safe and may block on the database; call it off
// the main thread where a person would notice. copyMatching and createSignature may
// show an authentication prompt; their completion is then called on the thread that
// answers it (see LocalAuthentication), otherwise before they return; exactly once.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/local_authentication.h"
#include "platform/security/keychain_item.h"
#include "platform/security/sec_key.h"
#include "platform/security/security_status.h"

namespace zol {

struct KeychainConfig {
  std::filesystem::path deviceDataDirectory;
  // The application's keychain-access-groups; the first is its default group.
  std::vector<std::string> accessGroups;
  std::shared_ptr<LocalAuthentication> authentication;
};

// SecKeyCreateRandomKey's parameters; a permanent key's private half is stored as a
// key item with these attributes.
struct KeyGenerationRequest {
  KeyType type = KeyType::RSA;
  int sizeInBits = 2048;
  bool permanent = false;
  std::optional<std::string> applicationTag;
  std::optional<std::string> label;
  std::optional<std::string> accessGroup;
  std::optional<AccessControl> accessControl;
  std::optional<KeychainAccessible> accessible;
};

class Keychain : public std::enable_shared_from_this<Keychain> {
 public:
  using MatchCompletion = std::function<void(KeychainMatch)>;
  using SignatureCompletion = std::function<void(Expected<std::string>)>;

  // The keychain in `deviceDataDirectory`/keychain (created 0700, the device key
  // 0600). Opening is deferred to the first call; a database that cannot be opened
  // answers sec::kNotAvailable then.
  static std::shared_ptr<Keychain> create(KeychainConfig config);
  // The application's entitled groups: its bundle identifier, then the Info.plist
  // array "keychain-access-groups".
  static std::vector<std::string> accessGroupsFor(std::string_view bundleIdentifier, const Value& infoDictionary);

  virtual ~Keychain() = default;
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;

  // SecItemAdd. kDuplicateItem when an item with the same identity exists.
  OSStatus add(const KeychainItemAttributes& attributes);
  // The checks add() makes before storing (parameters, entitlement, a passcode for
  // the protection asked): a caller replacing an item runs them before deleting it.
  OSStatus checkAddable(const KeychainItemAttributes& attributes) const;
  // SecItemCopyMatching. Reading the data of an access-controlled item shows a prompt
  // (with the query's operation prompt) unless the query says AuthenticationUI::Fail;
  // a cancel answers sec::kUserCanceled, a failure sec::kAuthFailed.
  void copyMatching(const KeychainQuery& query, MatchCompletion completion);
  // SecItemCopyMatching that never shows a prompt: as AuthenticationUI::Fail.
  KeychainMatch copyMatchingWithoutPrompt(KeychainQuery query);
  // SecItemUpdate. Access-controlled items cannot change without a prompt here:
  // kInteractionNotAllowed.
  OSStatus update(const KeychainQuery& query, const KeychainItemUpdate& changes);
  // SecItemDelete: every match (the match limit is ignored).
  OSStatus remove(const KeychainQuery& query);

  // SecKeyCreateRandomKey. Errors are of kOSStatusErrorDomain.
  Expected<std::shared_ptr<const SecKey>> createRandomKey(const KeyGenerationRequest& request);
  // SecKeyCreateSignature over `message` with a private key. A protected key shows a
  // prompt with `operationPrompt`; a cancel fails with sec::kUserCanceled.
  void createSignature(std::shared_ptr<const SecKey> key, SignatureAlgorithm algorithm, std::string message,
                       std::string operationPrompt, SignatureCompletion completion);

  // The device's passcode was removed: every item that needed it goes, for every
  // application of the device.
  void deviceDidRemovePasscode();

  // The device's shared web credentials (the browser's saved passwords), kept apart
  // from every application's groups; SharedWebCredentials decides who reaches them.
  // Adding replaces the password of the same server and account.
  OSStatus saveSharedWebCredential(const std::string& server, const std::string& account, const std::string& password);
  // Every shared web credential of `servers`, with its password, in the order saved.
  Expected<std::vector<KeychainItem>, OSStatus> sharedWebCredentials(const std::vector<std::string>& servers);

  const std::vector<std::string>& accessGroups() const { return config_.accessGroups; }

 protected:
  explicit Keychain(KeychainConfig config) : config_(std::move(config)) {}
  const KeychainConfig& config() const { return config_; }

  // Storage. `groups` are the groups to look in; attributes are already validated and
  // defaulted (group and protection set). Found items carry no data.
  // Answers the new item's persistent reference.
  virtual Expected<std::int64_t, OSStatus> insertImpl(const KeychainItemAttributes& attributes,
                                                      std::string_view publicKey) = 0;
  virtual Expected<std::vector<KeychainItem>, OSStatus> findImpl(const KeychainQuery& query,
                                                                 const std::vector<std::string>& groups) = 0;
  virtual Expected<std::string, OSStatus> loadSecretImpl(std::int64_t persistentReference) = 0;
  virtual OSStatus updateImpl(const std::vector<std::int64_t>& references, const KeychainItemUpdate& changes) = 0;
  virtual OSStatus deleteImpl(const std::vector<std::int64_t>& references) = 0;
  virtual void deleteRequiringPasscodeImpl() = 0;

  // Key material.
  struct KeyPair {
    std::string privateKey;  // PKCS#1 RSAPrivateKey DER
    std::string publicKey;   // PKCS#1 RSAPublicKey DER
  };
  virtual Expected<KeyPair> generateKeyPairImpl(KeyType type, int sizeInBits) = 0;
  virtual Expected<std::string> signImpl(const std::string& privateKey, SignatureAlgorithm algorithm,
                                         std::string_view message) = 0;

 private:
  Expected<std::vector<std::string>, OSStatus> groupsToSearch(const std::optional<std::string>& group) const;
  OSStatus checkProtectionPossible(const KeychainItemAttributes& attributes) const;
  void authenticate(const AccessControl& control, std::string prompt, std::function<void(OSStatus)> done);
  KeychainMatch loadRequested(const KeychainQuery& query, std::vector<KeychainItem> items);
  void signWithMaterial(const std::string& privateKey, SignatureAlgorithm algorithm, const std::string& message,
                        const SignatureCompletion& completion);

  KeychainConfig config_;
};

}  // namespace zol
