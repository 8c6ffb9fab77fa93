/*
 * Creates, finds, deletes and uses an RSA key kept in the keychain under one application tag, and
 * turns each outcome into a reply. keyQuery() is the shared description of that key, so lookups,
 * deletion and the clean-up after generation address the same items. Lookups run without a prompt;
 * the prompt text for signing goes to createSignature(), whose callback sends the reply. A user's
 * cancellation is a normal reply with success false, while other failures to sign or verify are
 * rejections with a code and a message.
 */
#include "storage/signing_keys.h"

#include "platform/foundation/crypto.h"
#include "storage/error_text.h"
#include "storage/subject_public_key_info.h"

namespace zol::storage {
namespace {

constexpr const char* kUserCancellation = "User cancellation";

Unexpected<CredentialRejection> rejectWith(std::string code, std::string message) {
  return {CredentialRejection{std::move(code), std::move(message)}};
}

// Only a JSON true counts: {"allowDeviceCredentials": true} gives true, while a missing member, 1
// or "true" gives false, as do parameters that are not an object.
bool allowsDeviceCredentials(const Value& parameters) {
  if (!parameters.is_object()) return false;
  auto allow = parameters.find("allowDeviceCredentials");
  return allow != parameters.end() && allow->is_boolean() && allow->get<bool>();
}

// An empty string counts as present. A missing member and one of another type both give nullopt,
// so callers treat them alike.
std::optional<std::string> textParameter(const Value& parameters, const char* key) {
  if (!parameters.is_object()) return std::nullopt;
  auto found = parameters.find(key);
  if (found == parameters.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Reads the same flag as the access control in generateSigningKey(), so a caller passing the same
// parameters gets matching rules for the key and for owner checks.
LAPolicy policyFor(const Value& parameters) {
  return allowsDeviceCredentials(parameters) ? LAPolicy::DeviceOwnerAuthentication
                                             : LAPolicy::DeviceOwnerAuthenticationWithBiometrics;
}

}  // namespace

SigningKeys::SigningKeys(std::shared_ptr<Keychain> keychain, std::shared_ptr<LocalAuthentication> authentication)
    : keychain_(std::move(keychain)), authentication_(std::move(authentication)) {}

KeychainQuery SigningKeys::keyQuery() const {
  KeychainQuery query;
  query.itemClass = KeychainItemClass::Key;
  query.applicationTag = std::string(kSigningKeyTag);
  query.keyType = KeyType::RSA;
  return query;
}

// kInteractionNotAllowed means that the key was found but using it would need a prompt, so it
// counts as existing. Without that case a protected key could be reported as missing.
bool SigningKeys::keyExists() const {
  OSStatus status = keychain_->copyMatchingWithoutPrompt(keyQuery()).status;
  return status == sec::kSuccess || status == sec::kInteractionNotAllowed;
}

void SigningKeys::biometricStatus(const Value& parameters, CredentialReply reply) {
  auto possible = authentication_->canEvaluatePolicy(policyFor(parameters));
  if (!possible) return reply(Value{{"available", false}, {"error", errorTextForm(possible.error())}});
  // Only Face ID has its own name; every other type, none included, reads Touch ID.
  const char* type = authentication_->biometryType() == BiometryType::FaceID ? "FaceID" : "TouchID";
  reply(Value{{"available", true}, {"biometryType", type}});
}

void SigningKeys::generateSigningKey(const Value& parameters, CredentialReply reply) {
  // The choice is fixed into the key when it is made: signWithBiometrics() does not read
  // allowDeviceCredentials, so changing what unlocks the key takes a new key.
  std::uint32_t flags = allowsDeviceCredentials(parameters) ? access_control::kUserPresence
                                                           : access_control::kBiometryAny;
  auto control = makeAccessControl(KeychainAccessible::WhenPasscodeSetThisDeviceOnly, flags);
  if (!control) {
    return reply(rejectWith("storage_error", "SecItemAdd can't create sacObject: " + errorTextForm(control.error())));
  }
  KeyGenerationRequest request;
  request.type = KeyType::RSA;
  request.sizeInBits = 2048;
  request.permanent = true;
  request.applicationTag = std::string(kSigningKeyTag);
  request.accessControl = *control;
  // The old key stays until the new one exists, so a failed generation loses nothing.
  auto generated = keychain_->createRandomKey(request);
  if (!generated) return reply(rejectWith("storage_error", "Key generation error: " + errorTextForm(generated.error())));

  // The new key carries the same tag as the old ones, so this query can find it too.
  // MatchLimit::All is needed because a keychain query matches one item by default.
  KeychainQuery existing = keyQuery();
  existing.matchLimit = MatchLimit::All;
  for (const KeychainItem& old : keychain_->copyMatchingWithoutPrompt(existing).items) {
    // The persistent reference tells the new key apart from its predecessors; without this test
    // the loop would delete the key just made.
    if (old.persistentReference == (*generated)->persistentReference()) continue;
    KeychainQuery byReference = keyQuery();
    byReference.persistentReference = old.persistentReference;
    (void)keychain_->remove(byReference);
  }
  auto publicKey = (*generated)->copyPublicKey()->externalRepresentation();
  if (!publicKey) return reply(rejectWith("storage_error", "Key generation error: " + errorTextForm(publicKey.error())));
  // An RSA key is exported as a bare PKCS#1 structure, so it is wrapped as a SubjectPublicKeyInfo
  // before the Base64 step.
  reply(Value{{"publicKey", crypto::base64Encode(subjectPublicKeyInfo(*publicKey))}});
}

void SigningKeys::deleteSigningKey(CredentialReply reply) {
  // Having no key is an answer, not a failure: keysDeleted is false and remove() is not called.
  if (!keyExists()) return reply(Value{{"keysDeleted", false}});
  OSStatus status = keychain_->remove(keyQuery());
  if (status != sec::kSuccess) return reply(rejectWith("deletion_error", "Key not found: " + keychainStatusText(status)));
  reply(Value{{"keysDeleted", true}});
}

void SigningKeys::signingKeyExists(CredentialReply reply) { reply(Value{{"keysExist", keyExists()}}); }

void SigningKeys::signWithBiometrics(const Value& parameters, CredentialReply reply) {
  std::string prompt = textParameter(parameters, "promptMessage").value_or("");
  KeychainQuery query = keyQuery();
  query.returnRef = true;
  query.operationPrompt = prompt;
  KeychainMatch match = keychain_->copyMatchingWithoutPrompt(query);
  // A successful status without a usable key is reported as kItemNotFound, so the message does not
  // give a success as its error. This check comes before the payload's, so a call lacking both
  // reports the missing key.
  if (match.status != sec::kSuccess || match.items.empty() || !match.items.front().key) {
    OSStatus status = match.status == sec::kSuccess ? sec::kItemNotFound : match.status;
    return reply(rejectWith("storage_error", "Key not found: " + keychainStatusText(status)));
  }
  // Signing nothing is a caller's mistake, not a signature of empty data.
  auto payload = textParameter(parameters, "payload");
  if (!payload) return reply(rejectWith("signature_error", "Signature error: " + errorTextForm(securityError(sec::kParam))));

  // The lambda takes the reply over, since the signature may arrive after this method has
  // returned.
  keychain_->createSignature(match.items.front().key, SignatureAlgorithm::RSASignatureMessagePKCS1v15SHA256,
                             std::move(*payload), std::move(prompt),
                             [reply = std::move(reply)](Expected<std::string> signature) {
                               if (signature) {
                                 return reply(Value{{"success", true}, {"signature", crypto::base64Encode(*signature)}});
                               }
                               if (signature.error().code == sec::kUserCanceled) {
                                 return reply(Value{{"success", false}, {"error", kUserCancellation}});
                               }
                               reply(rejectWith("signature_error", "Signature error: " + errorTextForm(signature.error())));
                             });
}

void SigningKeys::verifyOwner(const Value& parameters, CredentialReply reply) {
  bool allow = allowsDeviceCredentials(parameters);
  // Without device credentials the empty title hides the passcode button.
  std::string fallback = allow ? textParameter(parameters, "fallbackPromptMessage").value_or("Use Passcode") : "";
  authentication_->evaluatePolicy(policyFor(parameters), textParameter(parameters, "promptMessage").value_or(""),
                                  std::move(fallback), [reply = std::move(reply)](Expected<void> result) {
                                    if (result) return reply(Value{{"success", true}});
                                    if (result.error().code == la_error::kUserCancel) {
                                      return reply(Value{{"success", false}, {"error", kUserCancellation}});
                                    }
                                    reply(rejectWith("biometric_error", errorTextForm(result.error())));
                                  });
}

}  // namespace zol::storage
