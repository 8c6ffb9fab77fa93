/*
 * Adds, finds, changes and deletes passwords and keys held by a storage backend, and signs with
 * keys. The public calls first settle which access groups may be touched, then look items up or
 * insert them through the Impl hooks, which do the storage and cryptography. Secrets are loaded
 * apart from the lookup, so an owner check can stand between the two. That check may finish later,
 * from a prompt's callback, so results that can need it go to a completion instead of being
 * returned. Shared web credentials live in a reserved group that skips the entitlement check.
 */
#include "platform/keychain.h"

#include <algorithm>
#include <utility>

namespace zol {
namespace {

// The bits makeAccessControl accepts. A new flag must be added here too, or controls that use it
// are refused with kParam.
constexpr std::uint32_t kKnownFlags = access_control::kUserPresence | access_control::kBiometryAny |
                                      access_control::kBiometryCurrentSet | access_control::kDevicePasscode |
                                      access_control::kOr | access_control::kAnd |
                                      access_control::kPrivateKeyUsage | access_control::kApplicationPassword;
constexpr std::uint32_t kBiometryFlags = access_control::kBiometryAny | access_control::kBiometryCurrentSet;
constexpr std::uint32_t kPasscodeFlags = access_control::kUserPresence | access_control::kDevicePasscode;

// Flags that make a use of the item wait for its owner.
bool needsOwner(const std::optional<AccessControl>& control) {
  // kPrivateKeyUsage only says what a key may be used for, so it asks nothing of the owner. Flags
  // of 1u << 30 alone give false; adding kBiometryAny leaves bit 1 after the mask and gives true.
  // Callers may dereference the control once this is true, since an unset one gives false.
  return control && (control->flags & ~access_control::kPrivateKeyUsage) != 0;
}

bool passcodeSatisfies(std::uint32_t flags) {
  if (flags & kPasscodeFlags) return true;
  return (flags & access_control::kOr) && (flags & access_control::kDevicePasscode);
}

// The only accessibility that ties an item to a passcode being set, whatever its flags say.
bool needsPasscode(KeychainAccessible accessible) {
  return accessible == KeychainAccessible::WhenPasscodeSetThisDeviceOnly;
}

}  // namespace

// Zero flags pass and give a control that needsOwner treats as needing no check. A gap in the
// known bits, such as 1u << 2, is refused.
Expected<AccessControl> makeAccessControl(KeychainAccessible accessible, std::uint32_t flags) {
  bool bothCombiners = (flags & access_control::kOr) && (flags & access_control::kAnd);
  if ((flags & ~kKnownFlags) != 0 || bothCombiners) return unexpected(securityError(sec::kParam));
  return AccessControl{accessible, flags};
}

// The bundle identifier goes first because the front of a group list serves as the default group
// when an item names none. Extra groups keep their order. An entry that is empty, not a string or
// already listed is skipped, and a missing or non-array setting leaves just the identifier.
std::vector<std::string> Keychain::accessGroupsFor(std::string_view bundleIdentifier, const Value& infoDictionary) {
  std::vector<std::string> groups{std::string(bundleIdentifier)};
  auto extra = infoDictionary.find("keychain-access-groups");
  if (extra == infoDictionary.end() || !extra->is_array()) return groups;
  for (const Value& group : *extra) {
    if (!group.is_string()) continue;
    const auto& name = group.get_ref<const std::string&>();
    if (!name.empty() && std::find(groups.begin(), groups.end(), name) == groups.end()) groups.push_back(name);
  }
  return groups;
}

// A successful result has at least one group, which is what lets add and createRandomKey take its
// front. An application with no groups gets kMissingEntitlement even when it names none, and so
// does a named group outside the configured list.
Expected<std::vector<std::string>, OSStatus> Keychain::groupsToSearch(const std::optional<std::string>& group) const {
  if (config_.accessGroups.empty()) return Unexpected<OSStatus>{sec::kMissingEntitlement};
  if (!group) return config_.accessGroups;
  const auto& entitled = config_.accessGroups;
  if (std::find(entitled.begin(), entitled.end(), *group) == entitled.end()) {
    return Unexpected<OSStatus>{sec::kMissingEntitlement};
  }
  return std::vector<std::string>{*group};
}

OSStatus Keychain::checkProtectionPossible(const KeychainItemAttributes& attributes) const {
  // Having no authentication service counts as having no passcode.
  bool passcode = config_.authentication && config_.authentication->passcodeSet();
  // The access control's own accessibility wins over the plain attribute. A control with only
  // kPrivateKeyUsage can therefore still be refused without a passcode, if its accessibility is
  // WhenPasscodeSetThisDeviceOnly.
  KeychainAccessible accessible = attributes.accessControl ? attributes.accessControl->accessible
                                                           : attributes.accessible.value_or(KeychainAccessible::AfterFirstUnlock);
  // Neither a passcode-bound item nor an owner check can be kept without a passcode.
  if (!passcode && (needsPasscode(accessible) || needsOwner(attributes.accessControl))) return sec::kNotAvailable;
  return sec::kSuccess;
}

// The order decides which error a caller sees: malformed attributes first, then entitlement, then
// the device's state. Empty data is refused for keys only; a password item may be stored with
// none.
OSStatus Keychain::checkAddable(const KeychainItemAttributes& attributes) const {
  if (attributes.accessible && attributes.accessControl) return sec::kParam;
  if (attributes.itemClass == KeychainItemClass::Key && attributes.data.empty()) return sec::kParam;
  if (auto groups = groupsToSearch(attributes.accessGroup); !groups) return groups.error();
  return checkProtectionPossible(attributes);
}

OSStatus Keychain::add(const KeychainItemAttributes& attributes) {
  if (OSStatus addable = checkAddable(attributes); addable != sec::kSuccess) return addable;

  KeychainItemAttributes stored = attributes;
  // Dereferenced without a test because checkAddable has just made the same lookup with success.
  // With no group named this picks the first configured one; otherwise it is the named group
  // itself.
  stored.accessGroup = groupsToSearch(attributes.accessGroup)->front();
  // The default is filled in only without an access control, which keeps to one protection per
  // item.
  if (!stored.accessControl) stored.accessible = stored.accessible.value_or(KeychainAccessible::AfterFirstUnlock);
  // An omitted service, server or account is stored as an empty string, so leaving it out and
  // passing "" give the same stored item. Keys keep an omitted account unset.
  if (stored.itemClass == KeychainItemClass::GenericPassword) stored.service = stored.service.value_or("");
  if (stored.itemClass == KeychainItemClass::InternetPassword) stored.server = stored.server.value_or("");
  if (stored.itemClass != KeychainItemClass::Key) stored.account = stored.account.value_or("");
  auto inserted = insertImpl(stored, {});
  return inserted ? sec::kSuccess : inserted.error();
}

// The completion runs once on each path, either before this returns or later from the prompt's
// answer. Callers must be ready for both.
void Keychain::copyMatching(const KeychainQuery& query, MatchCompletion completion) {
  auto groups = groupsToSearch(query.accessGroup);
  if (!groups) return completion({groups.error(), {}});
  auto found = findImpl(query, *groups);
  if (!found) return completion({found.error(), {}});
  if (found->empty()) return completion({sec::kItemNotFound, {}});

  auto guarded = std::find_if(found->begin(), found->end(),
                              [](const KeychainItem& item) { return needsOwner(item.accessControl); });
  // Only the secret data is guarded. Attributes and key references of a guarded item come back
  // without a prompt; for a stored key the owner is asked when createSignature uses it.
  if (!query.returnData || guarded == found->end()) return completion(loadRequested(query, std::move(*found)));
  // Tested only once a prompt is known to be needed, so Fail does not hinder queries for unguarded
  // data.
  if (query.authenticationUI == AuthenticationUI::Fail) return completion({sec::kInteractionNotAllowed, {}});

  // Copied out because the items holding it are moved into the callback in the same call. The
  // callback also takes its own copy of the query and a shared reference to the keychain, since
  // the prompt may be answered long after this returns. The keychain must therefore be owned by a
  // shared_ptr.
  AccessControl control = *guarded->accessControl;
  authenticate(control, query.operationPrompt.value_or(""),
               [self = shared_from_this(), query, items = std::move(*found),
                completion = std::move(completion)](OSStatus status) mutable {
                 if (status != sec::kSuccess) return completion({status, {}});
                 completion(self->loadRequested(query, std::move(items)));
               });
}

// If data is asked for and one match is guarded, the whole result is kInteractionNotAllowed with
// no items, even when the other matches are not guarded.
KeychainMatch Keychain::copyMatchingWithoutPrompt(KeychainQuery query) {
  query.authenticationUI = AuthenticationUI::Fail;
  KeychainMatch match;
  // With prompts ruled out the completion runs before copyMatching returns.
  copyMatching(query, [&match](KeychainMatch result) { match = std::move(result); });
  return match;
}

KeychainMatch Keychain::loadRequested(const KeychainQuery& query, std::vector<KeychainItem> items) {
  for (KeychainItem& item : items) {
    if (query.returnData) {
      auto secret = loadSecretImpl(item.persistentReference);
      // One secret that fails to load drops the whole result, so a success never carries items
      // with their data missing.
      if (!secret) return {secret.error(), {}};
      item.data = std::move(*secret);
    }
    if (query.returnRef && item.itemClass == KeychainItemClass::Key) {
      // The key gets the stored item's reference and public half but no private material, which
      // sends createSignature to the store. Attributes missing from the item fall back to RSA,
      // Private and size 0.
      SecKey::Description description{item.keyType.value_or(KeyType::RSA), item.keyClass.value_or(KeyClass::Private),
                                      item.keySizeInBits.value_or(0), item.publicKey, item.persistentReference,
                                      item.accessControl, item.accessGroup};
      item.key = std::make_shared<const SecKey>(std::move(description));
    }
  }
  return {sec::kSuccess, std::move(items)};
}

// Reports kSuccess, kUserCanceled or kAuthFailed through done. Without a passcode on the device it
// fails at once, and no prompt is shown.
void Keychain::authenticate(const AccessControl& control, std::string prompt, std::function<void(OSStatus)> done) {
  const auto& authentication = config_.authentication;
  if (!authentication || !authentication->passcodeSet()) return done(sec::kAuthFailed);
  bool passcodeAllowed = passcodeSatisfies(control.flags);
  bool biometryReady = authentication->biometryType() != BiometryType::None && authentication->biometryEnrolled();
  // Avoids a prompt that could not succeed. With kBiometryAny alone and nothing enrolled, it fails
  // here; with kBiometryAny, kOr and kDevicePasscode, the passcode will do, so the prompt is
  // shown.
  if ((control.flags & kBiometryFlags) && !passcodeAllowed && !biometryReady) return done(sec::kAuthFailed);

  // The last field offers the passcode as a way out of biometry, and stays empty where the
  // passcode is not enough.
  AuthenticationPrompt shown{PromptSource::Keychain, std::move(prompt), passcodeAllowed ? "Enter Passcode" : ""};
  authentication->presentPrompt(std::move(shown), [done = std::move(done)](PromptAnswer answer) {
    switch (answer) {
      case PromptAnswer::Success: return done(sec::kSuccess);
      // The keychain reports leaving the prompt without a passcode as a cancel.
      case PromptAnswer::Cancel:
      case PromptAnswer::Fallback: return done(sec::kUserCanceled);
      case PromptAnswer::Fail:
      case PromptAnswer::Lockout: return done(sec::kAuthFailed);
    }
    // Reached only for an answer the switch does not list, which counts as a failure.
    done(sec::kAuthFailed);
  });
}

OSStatus Keychain::update(const KeychainQuery& query, const KeychainItemUpdate& changes) {
  auto groups = groupsToSearch(query.accessGroup);
  if (!groups) return groups.error();
  KeychainQuery all = query;
  // The caller's match limit is overridden, so the change reaches the full set of matches, not
  // just the first.
  all.matchLimit = MatchLimit::All;
  auto found = findImpl(all, *groups);
  if (!found) return found.error();
  if (found->empty()) return sec::kItemNotFound;
  std::vector<std::int64_t> references;
  for (const KeychainItem& item : *found) {
    // This path never prompts, so one guarded match refuses the update. References are gathered
    // before updateImpl runs, so nothing has changed by then.
    if (needsOwner(item.accessControl)) return sec::kInteractionNotAllowed;
    references.push_back(item.persistentReference);
  }
  return updateImpl(references, changes);
}

// Like update, it ignores the caller's match limit and reports kItemNotFound when nothing matches.
// Unlike update, it does not look at access controls, so guarded items are deleted without asking
// the owner.
OSStatus Keychain::remove(const KeychainQuery& query) {
  auto groups = groupsToSearch(query.accessGroup);
  if (!groups) return groups.error();
  KeychainQuery all = query;
  all.matchLimit = MatchLimit::All;
  auto found = findImpl(all, *groups);
  if (!found) return found.error();
  if (found->empty()) return sec::kItemNotFound;
  std::vector<std::int64_t> references;
  for (const KeychainItem& item : *found) references.push_back(item.persistentReference);
  return deleteImpl(references);
}

Expected<std::shared_ptr<const SecKey>> Keychain::createRandomKey(const KeyGenerationRequest& request) {
  // Sizes are whole bytes from 1024 to 4096 bits: 2048 passes, while 1028 is refused because it
  // leaves a remainder of 4.
  if (request.sizeInBits < 1024 || request.sizeInBits > 4096 || request.sizeInBits % 8 != 0) {
    return unexpected(securityError(sec::kParam));
  }
  KeychainItemAttributes item;
  item.itemClass = KeychainItemClass::Key;
  item.applicationTag = request.applicationTag;
  item.label = request.label;
  item.keyType = request.type;
  item.keyClass = KeyClass::Private;
  item.keySizeInBits = request.sizeInBits;
  item.accessControl = request.accessControl;
  // An access control takes precedence over an accessibility given with it, where add would refuse
  // the pair.
  if (!item.accessControl) item.accessible = request.accessible.value_or(KeychainAccessible::AfterFirstUnlock);

  std::string group;
  // Only a key that will be stored needs a group and a protection the device can keep. Both are
  // checked before the costly key generation. A temporary key keeps an empty group.
  if (request.permanent) {
    auto groups = groupsToSearch(request.accessGroup);
    if (!groups) return unexpected(securityError(groups.error()));
    group = groups->front();
    item.accessGroup = group;
    if (OSStatus possible = checkProtectionPossible(item); possible != sec::kSuccess) {
      return unexpected(securityError(possible));
    }
  }

  auto pair = generateKeyPairImpl(request.type, request.sizeInBits);
  if (!pair) return unexpected(pair.error());
  SecKey::Description description{request.type, KeyClass::Private, request.sizeInBits, pair->publicKey,
                                  std::nullopt, request.accessControl, group};
  // A temporary key carries its private material itself and has no persistent reference;
  // createSignature tells the two kinds apart by that reference.
  if (!request.permanent) return std::make_shared<const SecKey>(std::move(description), std::move(pair->privateKey));

  item.data = std::move(pair->privateKey);
  auto inserted = insertImpl(item, pair->publicKey);
  if (!inserted) return unexpected(securityError(inserted.error()));
  // The reference exists only after the insert. The returned key has it in place of the private
  // material, which has been moved into the stored item.
  description.persistentReference = *inserted;
  return std::make_shared<const SecKey>(std::move(description));
}

void Keychain::createSignature(std::shared_ptr<const SecKey> key, SignatureAlgorithm algorithm, std::string message,
                               std::string operationPrompt, SignatureCompletion completion) {
  if (!key || key->keyClass() != KeyClass::Private) return completion(unexpected(securityError(sec::kParam)));
  // No reference means the material is in the key object, so it signs at once without touching the
  // store.
  if (!key->persistentReference()) return signWithMaterial(key->privateMaterial(), algorithm, message, completion);

  // The stored key may have gone since the reference was handed out.
  KeychainQuery query;
  query.itemClass = KeychainItemClass::Key;
  query.persistentReference = key->persistentReference();
  // The default would match only items that are not synchronizable, and the key object does not
  // say which kind it is.
  query.synchronizable = Synchronizable::Any;
  auto found = findImpl(query, config_.accessGroups);
  if (!found) return completion(unexpected(securityError(found.error())));
  if (found->empty()) return completion(unexpected(securityError(sec::kItemNotFound)));

  std::int64_t reference = *key->persistentReference();
  // Shared by the prompted and unprompted paths. The private key is loaded only inside it, after
  // the owner check has succeeded, so it is not held in memory while a prompt is open.
  auto sign = [self = shared_from_this(), reference, algorithm, message = std::move(message),
               completion = std::move(completion)](OSStatus status) {
    if (status != sec::kSuccess) return completion(unexpected(securityError(status)));
    auto material = self->loadSecretImpl(reference);
    if (!material) return completion(unexpected(securityError(material.error())));
    self->signWithMaterial(*material, algorithm, message, completion);
  };
  // The decision rests on the access control found in the store just now, not on the copy in the
  // key object.
  const auto& control = found->front().accessControl;
  if (!needsOwner(control)) return sign(sec::kSuccess);
  authenticate(*control, std::move(operationPrompt), std::move(sign));
}

// The completion runs before this returns, with either the signature or signImpl's own error.
void Keychain::signWithMaterial(const std::string& privateKey, SignatureAlgorithm algorithm, const std::string& message,
                                const SignatureCompletion& completion) {
  auto signature = signImpl(privateKey, algorithm, message);
  if (!signature) return completion(unexpected(signature.error()));
  completion(std::move(*signature));
}

// Brings stored items in line with checkProtectionPossible, which refuses new passcode-bound ones
// while no passcode is set.
void Keychain::deviceDidRemovePasscode() { deleteRequiringPasscodeImpl(); }

namespace {
// No application can be entitled to it: group names are reverse-DNS or team-prefixed.
const std::string kSharedWebCredentialGroup = "*shared-web-credentials*";
}  // namespace

OSStatus Keychain::saveSharedWebCredential(const std::string& server, const std::string& account,
                                           const std::string& password) {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::InternetPassword;
  query.server = server;
  query.account = account;
  // Goes straight to findImpl because groupsToSearch would refuse a group that is not in the
  // application's list.
  auto found = findImpl(query, {kSharedWebCredentialGroup});
  if (!found) return found.error();
  // A known server and account pair keeps its item and gets a new password. The two unset fields
  // are account and label, which updateImpl is to keep.
  if (!found->empty()) return updateImpl({found->front().persistentReference}, {std::nullopt, std::nullopt, password});
  KeychainItemAttributes item;
  item.itemClass = KeychainItemClass::InternetPassword;
  item.server = server;
  item.account = account;
  item.accessGroup = kSharedWebCredentialGroup;
  item.accessible = KeychainAccessible::WhenUnlocked;
  item.data = password;
  auto inserted = insertImpl(item, {});
  return inserted ? sec::kSuccess : inserted.error();
}

// Returns the credentials with their passwords filled in. Servers without a match add nothing, so
// the result may be an empty list rather than kItemNotFound, but one failed lookup or load
// discards the lot.
Expected<std::vector<KeychainItem>, OSStatus> Keychain::sharedWebCredentials(const std::vector<std::string>& servers) {
  std::vector<KeychainItem> credentials;
  for (const std::string& server : servers) {
    KeychainQuery query;
    query.itemClass = KeychainItemClass::InternetPassword;
    query.server = server;
    query.matchLimit = MatchLimit::All;
    auto found = findImpl(query, {kSharedWebCredentialGroup});
    if (!found) return Unexpected<OSStatus>{found.error()};
    for (KeychainItem& item : *found) {
      auto password = loadSecretImpl(item.persistentReference);
      if (!password) return Unexpected<OSStatus>{password.error()};
      item.data = std::move(*password);
      credentials.push_back(std::move(item));
    }
  }
  // Makes the order follow the stored references instead of the order in which the servers were
  // listed.
  std::sort(credentials.begin(), credentials.end(), [](const KeychainItem& a, const KeychainItem& b) {
    return a.persistentReference < b.persistentReference;
  });
  return credentials;
}

SecKey::~SecKey() {
  // Private material must not linger in freed memory.
  std::fill(privateMaterial_.begin(), privateMaterial_.end(), '\0');
}

// Only a public key can be exported; a private one gets kParam, whether it is stored or temporary.
Expected<std::string> SecKey::externalRepresentation() const {
  if (description_.keyClass != KeyClass::Public) return unexpected(securityError(sec::kParam));
  return description_.publicKey;
}

// Works from the public half kept in the description, so it needs neither the store nor an owner
// check. The copy has no reference or access control, and createSignature refuses it because its
// class is Public.
std::shared_ptr<const SecKey> SecKey::copyPublicKey() const {
  Description description{description_.type, KeyClass::Public, description_.sizeInBits, description_.publicKey,
                          std::nullopt, std::nullopt, description_.accessGroup};
  return std::make_shared<const SecKey>(std::move(description));
}

}  // namespace zol
