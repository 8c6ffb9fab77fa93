/*
 * Saves, reads, checks, lists and deletes credentials in the keychain and answers through a reply
 * callback. A keychain operation on one credential reads its options, picks the key with keyFor
 * and turns the resulting status into a value or a rejection; queryFor builds the query that finds
 * or removes the item. A missing item is an ordinary answer, such as false or an empty list, and
 * not a rejection. Biometry checks and shared web credentials go to their own services instead of
 * the keychain.
 */
#include "storage/credential_storage.h"

#include "storage/text_encoding.h"

namespace zol::storage {
namespace {

Unexpected<CredentialRejection> rejectWith(const Error& error) { return {credentialRejection(error)}; }
Unexpected<CredentialRejection> rejectWith(OSStatus status) { return rejectWith(securityError(status)); }
// The shared-web-credential calls carry the error's own description.
Unexpected<CredentialRejection> rejectWithDescription(const Error& error) {
  return {CredentialRejection{std::to_string(error.code), error.message}};
}

// The result refers to options or server, so both must outlive it. store and read pass the
// caller's server, while has and remove pass options.server; a Service credential ignores the
// server either way.
const std::string& keyFor(CredentialKind kind, const CredentialOptions& options, const std::string& server) {
  return kind == CredentialKind::Service ? options.service : server;
}

// Dictionaries must hold valid text; bytes that are not UTF-8 are left out, as a
// failed decoding gives no value.
void putText(Value& record, const char* key, const std::optional<std::string>& text) {
  if (text && isValidUtf8(*text)) record[key] = *text;
}

}  // namespace

CredentialStorage::CredentialStorage(std::shared_ptr<Keychain> keychain,
                                     std::shared_ptr<LocalAuthentication> authentication,
                                     std::shared_ptr<SharedWebCredentials> sharedWebCredentials,
                                     std::string bundleIdentifier)
    : keychain_(std::move(keychain)),
      authentication_(std::move(authentication)),
      sharedWebCredentials_(std::move(sharedWebCredentials)),
      bundleIdentifier_(std::move(bundleIdentifier)) {}

KeychainQuery CredentialStorage::queryFor(CredentialKind kind, const std::string& key, bool cloudSync) const {
  KeychainQuery query;
  if (kind == CredentialKind::Service) {
    query.itemClass = KeychainItemClass::GenericPassword;
    query.service = key;
  } else {
    query.itemClass = KeychainItemClass::InternetPassword;
    query.server = key;
  }
  // The setting is part of the match: a synced and an unsynced item under the same key are
  // separate, so an item stored with cloudSync is found or removed by calls that pass the option
  // too.
  query.synchronizable = cloudSync ? Synchronizable::Yes : Synchronizable::No;
  return query;
}

void CredentialStorage::store(CredentialKind kind, const std::string& server, const Value& rawOptions,
                              const std::string& username, const std::string& password, CredentialReply reply) {
  CredentialOptions options = CredentialOptions::read(rawOptions, bundleIdentifier_);
  const std::string& key = keyFor(kind, options, server);

  KeychainItemAttributes item;
  item.itemClass = kind == CredentialKind::Service ? KeychainItemClass::GenericPassword
                                                   : KeychainItemClass::InternetPassword;
  (kind == CredentialKind::Service ? item.service : item.server) = key;
  item.account = username;
  item.data = password;
  item.synchronizable = options.cloudSync;
  item.dataProtectionKeychain = true;
  item.accessGroup = options.accessGroup;
  // The device-owner check comes before the old credential goes, so a store that
  // cannot succeed loses nothing.
  if (options.accessControlFlags != 0) {
    if (auto possible = authentication_->canEvaluatePolicy(LAPolicy::DeviceOwnerAuthentication); !possible) {
      return reply(rejectWith(possible.error()));
    }
    auto control = makeAccessControl(options.accessible, options.accessControlFlags);
    if (!control) return reply(Unexpected<CredentialRejection>{{"0", ""}});
    item.accessControl = *control;
  } else {
    item.accessible = options.accessible;
  }

  // Must come before the removal, so that a refusal leaves the old credential in place. The
  // removal query names no account, so saving alice where bob was stored for the same service
  // replaces his entry; otherwise the keychain would hold both, as the account is part of an
  // item's identity.
  if (OSStatus addable = keychain_->checkAddable(item); addable != sec::kSuccess) return reply(rejectWith(addable));
  (void)keychain_->remove(queryFor(kind, key, options.cloudSync));
  OSStatus status = keychain_->add(item);
  if (status != sec::kSuccess && status != sec::kItemNotFound) return reply(rejectWith(status));
  reply(Value{{"service", options.service}, {"storage", "keychain"}});
}

void CredentialStorage::read(CredentialKind kind, const std::string& server, const Value& rawOptions,
                             CredentialReply reply) {
  CredentialOptions options = CredentialOptions::read(rawOptions, bundleIdentifier_);
  KeychainQuery query = queryFor(kind, keyFor(kind, options, server), options.cloudSync);
  query.returnAttributes = true;
  query.returnData = true;
  query.matchLimit = MatchLimit::One;
  query.operationPrompt = options.promptTitle;
  // The answer comes through a callback because the keychain may have to prompt the user first.
  // The callback holds its own copies of kind and server, since the caller's string may be gone by
  // then.
  keychain_->copyMatching(query, [kind, server, reply = std::move(reply)](KeychainMatch match) {
    // Success without items is treated as not found, which also keeps front() below from being
    // called on an empty list.
    if (match.status == sec::kItemNotFound || (match.status == sec::kSuccess && match.items.empty())) {
      return reply(Value(false));
    }
    if (match.status != sec::kSuccess) return reply(rejectWith(match.status));
    const KeychainItem& item = match.items.front();
    Value record = Value::object();
    if (kind == CredentialKind::Service) {
      record["storage"] = "keychain";
      putText(record, "service", item.service);
      putText(record, "username", item.account);
      putText(record, "password", item.data);
    } else {
      // Echoes the server that was asked for, whereas the service above comes from the stored
      // item.
      record["server"] = server;
      putText(record, "username", item.account);
      putText(record, "password", item.data);
      record["storage"] = "keychain";
    }
    reply(std::move(record));
  });
}

void CredentialStorage::has(CredentialKind kind, const Value& rawOptions, CredentialReply reply) {
  CredentialOptions options = CredentialOptions::read(rawOptions, bundleIdentifier_);
  KeychainQuery query = queryFor(kind, keyFor(kind, options, options.server), options.cloudSync);
  query.matchLimit = MatchLimit::One;
  // An existence check should not bring up a prompt. An item that needs the user's confirmation
  // answers kInteractionNotAllowed, which still proves that it is there, so that status gives true
  // as well.
  KeychainMatch match = keychain_->copyMatchingWithoutPrompt(query);
  if (match.status == sec::kSuccess || match.status == sec::kInteractionNotAllowed) return reply(Value(true));
  if (match.status == sec::kItemNotFound) return reply(Value(false));
  reply(rejectWith(match.status));
}

void CredentialStorage::remove(CredentialKind kind, const Value& rawOptions, CredentialReply reply) {
  CredentialOptions options = CredentialOptions::read(rawOptions, bundleIdentifier_);
  OSStatus status = keychain_->remove(queryFor(kind, keyFor(kind, options, options.server), options.cloudSync));
  // Deleting something already absent counts as done, so a second remove also answers true.
  if (status != sec::kSuccess && status != sec::kItemNotFound) return reply(rejectWith(status));
  reply(Value(true));
}

void CredentialStorage::listServices(CredentialReply reply) {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::GenericPassword;
  // Data is not requested, so a listing does not fetch the passwords.
  query.returnAttributes = true;
  query.matchLimit = MatchLimit::All;
  KeychainMatch match = keychain_->copyMatchingWithoutPrompt(query);
  if (match.status == sec::kItemNotFound) return reply(Value::array());
  if (match.status != sec::kSuccess) return reply(rejectWith(match.status));
  Value services = Value::array();
  for (const KeychainItem& item : match.items) {
    // Names are not merged: two items with the same service, for instance under different
    // accounts, list it twice.
    if (item.service && isValidUtf8(*item.service)) services.push_back(*item.service);
  }
  reply(std::move(services));
}

void CredentialStorage::canAuthenticate(const Value& rawOptions, CredentialReply reply) {
  CredentialOptions options = CredentialOptions::read(rawOptions, bundleIdentifier_);
  // The reason for a failed policy check is dropped, and the caller gets plain true or false.
  reply(Value(static_cast<bool>(authentication_->canEvaluatePolicy(options.authenticationPolicy))));
}

void CredentialStorage::supportedBiometry(CredentialReply reply) {
  // This has to run before biometryType is read, because LocalAuthentication fills in that
  // property when a policy is checked. The check also fails when no face or finger is enrolled, so
  // a device with a sensor can still answer null.
  if (!authentication_->canEvaluatePolicy(LAPolicy::DeviceOwnerAuthenticationWithBiometrics)) {
    return reply(Value(nullptr));
  }
  switch (authentication_->biometryType()) {
    case BiometryType::FaceID: return reply(Value("FaceID"));
    case BiometryType::TouchID: return reply(Value("TouchID"));
    case BiometryType::None: break;
  }
  reply(Value(nullptr));
}

void CredentialStorage::pickSharedWebCredential(CredentialReply reply) {
  sharedWebCredentials_->request(
      [reply = std::move(reply)](Expected<std::optional<SharedWebCredential>> chosen) {
        // An error rejects, an empty choice answers false, and a chosen credential becomes a
        // record with the same keys that read gives for a server.
        if (!chosen) return reply(rejectWithDescription(chosen.error()));
        if (!chosen->has_value()) return reply(Value(false));
        const SharedWebCredential& credential = **chosen;
        Value record = Value::object();
        putText(record, "server", credential.server);
        putText(record, "username", credential.account);
        putText(record, "password", credential.password);
        record["storage"] = "keychain";
        reply(std::move(record));
      });
}

void CredentialStorage::saveSharedWebCredential(std::string server, std::string username, std::string password,
                                                CredentialReply reply) {
  sharedWebCredentials_->save(std::move(server), std::move(username), std::move(password),
                              [reply = std::move(reply)](Expected<void> saved) {
                                if (!saved) return reply(rejectWithDescription(saved.error()));
                                reply(Value(true));
                              });
}

}  // namespace zol::storage
