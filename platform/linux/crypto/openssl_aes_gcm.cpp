#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "platform/linux/crypto/openssl_crypto.h"

namespace zol::crypto::openssl {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

Unexpected<Error> cipherError(std::string message) { return unexpected(Error::make("crypto", 1, std::move(message))); }

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool sizesFit(std::string_view key, std::string_view nonce) { return key.size() == kKeySize && nonce.size() == kNonceSize; }

}  // namespace

Expected<std::string> sealAes256Gcm(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                    std::string_view associatedData) {
  if (!sizesFit(key, nonce)) return cipherError("sealing needs a 256-bit key and a 96-bit nonce");
  std::string sealed(plaintext.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1 &&
            EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(associatedData),
                              static_cast<int>(associatedData.size())) == 1 &&
            EVP_EncryptUpdate(context.get(), out, &length, bytesOf(plaintext), static_cast<int>(plaintext.size())) == 1 &&
            EVP_EncryptFinal_ex(context.get(), out + length, &length) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plaintext.size()) == 1;
  if (!ok) return cipherError("sealing failed");
  return sealed;
}

Expected<std::string> openAes256Gcm(std::string_view key, std::string_view nonce, std::string_view sealed,
                                    std::string_view associatedData) {
  if (!sizesFit(key, nonce)) return cipherError("opening needs a 256-bit key and a 96-bit nonce");
  if (sealed.size() < kTagSize) return cipherError("sealed data too short");
  std::size_t size = sealed.size() - kTagSize;
  std::string plaintext(size, '\0');
  std::array<unsigned char, kTagSize> tag{};
  std::copy(bytesOf(sealed) + size, bytesOf(sealed) + sealed.size(), tag.begin());
  auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)) == 1 &&
            EVP_DecryptUpdate(context.get(), nullptr, &length, bytesOf(associatedData),
                              static_cast<int>(associatedData.size())) == 1 &&
            EVP_DecryptUpdate(context.get(), out, &length, bytesOf(sealed), static_cast<int>(size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(context.get(), out + length, &length) == 1;
  if (!ok) {
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    return cipherError("sealed data does not open");
  }
  return plaintext;
}

}  // namespace zol::crypto::openssl
