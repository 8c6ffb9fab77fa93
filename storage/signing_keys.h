#pragma once
// The biometric module's work: one RSA 2048 signing key per application in the device
// keychain (tag "local.signing.biometricKey", passcode-bound, usable after biometry or
// the passcode), its public key as a Base64 SubjectPublicKeyInfo, PKCS#1 v1.5 SHA-256
// signatures after a fresh confirmation, and plain owner checks. Each call replies
// exactly once, at once or from the thread that answers the prompt. Thread-safe.

#include <memory>
#include <string>

#include "platform/keychain.h"
#include "platform/local_authentication.h"
#include "storage/credential_storage.h"

namespace zol::storage {

inline constexpr std::string_view kSigningKeyTag = "local.signing.biometricKey";

class SigningKeys {
 public:
  SigningKeys(std::shared_ptr<Keychain> keychain, std::shared_ptr<LocalAuthentication> authentication);

  // Never rejects.
  void biometricStatus(const Value& parameters, CredentialReply reply);
  // Replaces the key only once the new one exists.
  void generateSigningKey(const Value& parameters, CredentialReply reply);
  void deleteSigningKey(CredentialReply reply);
  void signingKeyExists(CredentialReply reply);
  void signWithBiometrics(const Value& parameters, CredentialReply reply);
  void verifyOwner(const Value& parameters, CredentialReply reply);

 private:
  KeychainQuery keyQuery() const;
  bool keyExists() const;

  std::shared_ptr<Keychain> keychain_;
  std::shared_ptr<LocalAuthentication> authentication_;
};

}  // namespace zol::storage
