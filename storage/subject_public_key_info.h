#pragma once
// The X.509 SubjectPublicKeyInfo (DER) of an RSA public key, built by prefixing its
// PKCS#1 RSAPublicKey with the rsaEncryption AlgorithmIdentifier and a BIT STRING
// header, as servers expect a public key. Pure; thread-safe.

#include <string>
#include <string_view>

namespace zol::storage {

std::string subjectPublicKeyInfo(std::string_view rsaPublicKeyDer);

}  // namespace zol::storage
