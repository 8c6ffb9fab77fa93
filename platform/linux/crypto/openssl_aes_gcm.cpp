/*
 * Seals and opens byte strings with AES-256-GCM. Both public functions check the key and nonce
 * sizes, allocate the output and leave the cipher work to runGcm, where the two directions differ
 * in when the tag is handled. Sealing appends the tag to the ciphertext; opening splits it off and
 * returns the plaintext only if the tag matches. The nonce is not part of the output, so the
 * caller has to supply the same one again for opening.
 */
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

bool sizesFit(std::string_view key, std::string_view nonce) {
  return key.size() == kKeySize && nonce.size() == kNonceSize;
}

enum class Direction { Seal, Open };

// `input` through GCM into `out` (as long as `input`); sealing writes `tag`, opening checks it.
bool runGcm(Direction direction, std::string_view key, std::string_view nonce, std::string_view input,
            std::string_view associatedData, unsigned char* out, unsigned char* tag) {
  CipherContext context(EVP_CIPHER_CTX_new());
  const bool sealing = direction == Direction::Seal;
  int length = 0;
  // GCM fixes this order: associated data goes in first, marked by the null output, then the
  // input, then Final. When opening, the tag must be set before Final, because Final compares it;
  // when sealing, it exists only after Final. The && chain stops at the first step that fails.
  return context &&
         EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce),
                           sealing ? 1 : 0) == 1 &&
         EVP_CipherUpdate(context.get(), nullptr, &length, bytesOf(associatedData),
                          static_cast<int>(associatedData.size())) == 1 &&
         EVP_CipherUpdate(context.get(), out, &length, bytesOf(input), static_cast<int>(input.size())) == 1 &&
         (sealing || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1) &&
         EVP_CipherFinal_ex(context.get(), out + length, &length) == 1 &&
         (!sealing || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1);
}

}  // namespace

Expected<std::string> sealAes256Gcm(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                    std::string_view associatedData) {
  if (!sizesFit(key, nonce)) return cipherError("sealing needs a 256-bit key and a 96-bit nonce");
  // GCM keeps the length, so 100 bytes of plaintext give 116 sealed bytes, with the tag at offset
  // 100.
  std::string sealed(plaintext.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  if (!runGcm(Direction::Seal, key, nonce, plaintext, associatedData, out, out + plaintext.size())) {
    return cipherError("sealing failed");
  }
  return sealed;
}

Expected<std::string> openAes256Gcm(std::string_view key, std::string_view nonce, std::string_view sealed,
                                    std::string_view associatedData) {
  if (!sizesFit(key, nonce)) return cipherError("opening needs a 256-bit key and a 96-bit nonce");
  // Shorter input would make the subtraction below wrap around. Exactly 16 bytes passes, as the
  // tag of an empty plaintext.
  if (sealed.size() < kTagSize) return cipherError("sealed data too short");
  std::string_view ciphertext = sealed.substr(0, sealed.size() - kTagSize);
  std::array<unsigned char, kTagSize> tag{};
  std::copy(bytesOf(sealed) + ciphertext.size(), bytesOf(sealed) + sealed.size(), tag.begin());
  std::string plaintext(ciphertext.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
  if (!runGcm(Direction::Open, key, nonce, ciphertext, associatedData, out, tag.data())) {
    // Decryption fills the buffer before the tag is checked, so the unverified bytes are wiped
    // before the buffer is released.
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    return cipherError("sealed data does not open");
  }
  return plaintext;
}

}  // namespace zol::crypto::openssl
