#include "platform/linux/security/item_cipher.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/foundation/file_descriptor.h"

namespace zol {
namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

Unexpected<Error> cipherError(std::string message) { return unexpected(Error::make("keychain", -1, std::move(message))); }

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

Expected<std::array<unsigned char, ItemCipher::kKeySize>> readKey(const std::filesystem::path& keyFile) {
  fs::FileDescriptor file(::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.get() < 0) return unexpected(Error::posix(errno, keyFile.string()));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return unexpected(Error::posix(errno, keyFile.string()));
  if ((status.st_mode & 077) != 0) return cipherError("the device key " + keyFile.string() + " is readable by others");
  std::array<unsigned char, ItemCipher::kKeySize> key{};
  ssize_t read = ::read(file.get(), key.data(), key.size());
  if (read != static_cast<ssize_t>(key.size())) return cipherError("the device key " + keyFile.string() + " is damaged");
  return key;
}

// Written beside the target and linked into place, so readers never see a partial key
// and a concurrent creator's key wins over ours.
Expected<void> createKey(const std::filesystem::path& keyFile) {
  std::array<unsigned char, ItemCipher::kKeySize> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return cipherError("no random bytes for the device key");
  std::string staging = keyFile.string() + ".XXXXXX";
  int fd = ::mkstemp(staging.data());
  if (fd < 0) return unexpected(Error::posix(errno, staging));
  fs::FileDescriptor file(fd);
  bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                 ::fsync(fd) == 0;
  OPENSSL_cleanse(key.data(), key.size());
  int saved = errno;
  if (!written || (::link(staging.c_str(), keyFile.c_str()) != 0 && errno != EEXIST)) {
    if (written) saved = errno;
    ::unlink(staging.c_str());
    return unexpected(Error::posix(saved, keyFile.string()));
  }
  ::unlink(staging.c_str());
  return {};
}

}  // namespace

Expected<ItemCipher> ItemCipher::openOrCreate(const std::filesystem::path& keyFile) {
  auto key = readKey(keyFile);
  if (!key && key.error().domain == "posix" && key.error().code == ENOENT) {
    ZOL_TRY(createKey(keyFile));
    key = readKey(keyFile);
  }
  if (!key) return unexpected(key.error());
  ItemCipher cipher(*key);
  OPENSSL_cleanse(key->data(), key->size());
  return cipher;
}

ItemCipher::ItemCipher(ItemCipher&& other) noexcept : key_(other.key_) {
  OPENSSL_cleanse(other.key_.data(), other.key_.size());
}

ItemCipher::~ItemCipher() { OPENSSL_cleanse(key_.data(), key_.size()); }

Expected<std::string> ItemCipher::seal(std::string_view plaintext, std::string_view associatedData) const {
  std::string sealed(kNonceSize + plaintext.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  if (RAND_bytes(out, kNonceSize) != 1) return cipherError("no random bytes for a nonce");
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(), out) == 1 &&
            EVP_EncryptUpdate(context.get(), nullptr, &length,
                              reinterpret_cast<const unsigned char*>(associatedData.data()),
                              static_cast<int>(associatedData.size())) == 1 &&
            EVP_EncryptUpdate(context.get(), out + kNonceSize, &length,
                              reinterpret_cast<const unsigned char*>(plaintext.data()),
                              static_cast<int>(plaintext.size())) == 1 &&
            EVP_EncryptFinal_ex(context.get(), out + kNonceSize + length, &length) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                out + kNonceSize + plaintext.size()) == 1;
  if (!ok) return cipherError("sealing failed");
  return sealed;
}

Expected<std::string> ItemCipher::open(std::string_view sealed, std::string_view associatedData) const {
  if (sealed.size() < kNonceSize + kTagSize) return cipherError("sealed data too short");
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  std::size_t size = sealed.size() - kNonceSize - kTagSize;
  std::string plaintext(size, '\0');
  std::array<unsigned char, kTagSize> tag{};
  std::copy(in + kNonceSize + size, in + sealed.size(), tag.begin());
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(), in) == 1 &&
            EVP_DecryptUpdate(context.get(), nullptr, &length,
                              reinterpret_cast<const unsigned char*>(associatedData.data()),
                              static_cast<int>(associatedData.size())) == 1 &&
            EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()), &length,
                              in + kNonceSize, static_cast<int>(size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()) + length,
                                &length) == 1;
  if (!ok) {
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    return cipherError("sealed data does not open");
  }
  return plaintext;
}

}  // namespace zol
