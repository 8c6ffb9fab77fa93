#pragma once
// Independent checks of keys and signatures with OpenSSL, as a server would make them.

#include <optional>
#include <string>
#include <string_view>

namespace zol::testing_support {

struct RsaPublicKeyFacts {
  int bits = 0;
  unsigned long exponent = 0;
};

// A PKCS#1 RSAPublicKey DER.
std::optional<RsaPublicKeyFacts> readPkcs1PublicKey(std::string_view der);
// A SubjectPublicKeyInfo DER through OpenSSL's X.509 parser (d2i_PUBKEY).
std::optional<RsaPublicKeyFacts> readSubjectPublicKeyInfo(std::string_view der);
// RSASSA-PKCS1-v1_5 with SHA-256 against a PKCS#1 or SubjectPublicKeyInfo DER key.
bool verifyPkcs1Sha256(std::string_view publicKeyDer, std::string_view message, std::string_view signature);

}  // namespace zol::testing_support
