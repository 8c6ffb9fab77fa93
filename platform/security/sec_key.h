#pragma once
// SecKeyRef: a handle to an asymmetric key. A private key kept in the keychain holds
// only its item's persistent reference; its material is read (after authentication
// where its access control asks for it) when it is used. Immutable; thread-safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/security/keychain_item.h"

namespace zol {

enum class SignatureAlgorithm { RSASignatureMessagePKCS1v15SHA256 };

class SecKey {
 public:
  struct Description {
    KeyType type = KeyType::RSA;
    KeyClass keyClass = KeyClass::Public;
    int sizeInBits = 0;
    std::string publicKey;  // PKCS#1 RSAPublicKey DER
    std::optional<std::int64_t> persistentReference;
    std::optional<AccessControl> accessControl;
    std::string accessGroup;
  };

  // `privateMaterial` is the PKCS#1 RSAPrivateKey DER of a key not kept in the keychain.
  explicit SecKey(Description description, std::string privateMaterial = {})
      : description_(std::move(description)), privateMaterial_(std::move(privateMaterial)) {}
  ~SecKey();
  SecKey(const SecKey&) = delete;
  SecKey& operator=(const SecKey&) = delete;

  KeyType type() const { return description_.type; }
  KeyClass keyClass() const { return description_.keyClass; }
  int sizeInBits() const { return description_.sizeInBits; }
  const std::optional<std::int64_t>& persistentReference() const { return description_.persistentReference; }
  const std::optional<AccessControl>& accessControl() const { return description_.accessControl; }
  const std::string& accessGroup() const { return description_.accessGroup; }

  // SecKeyCopyExternalRepresentation of a public key (PKCS#1 RSAPublicKey DER). A
  // private key's representation is never handed out.
  Expected<std::string> externalRepresentation() const;
  // SecKeyCopyPublicKey.
  std::shared_ptr<const SecKey> copyPublicKey() const;

 private:
  friend class Keychain;
  const std::string& privateMaterial() const { return privateMaterial_; }

  Description description_;
  std::string privateMaterial_;
};

}  // namespace zol
