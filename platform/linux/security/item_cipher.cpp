/*
 * Seals and opens short secrets with AES-256-GCM under a key kept in a file. openOrCreate loads
 * the crypto module, reads or creates the key file and builds the cipher from what the file holds.
 * After that, seal and open use only the key and module pointer set at construction, and key
 * copies are wiped when the cipher is moved from or destroyed.
 */
#include "platform/linux/security/item_cipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/random_bytes.h"
#include "platform/linux/crypto/crypto_loader.h"

namespace zol {
namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// The domain differs from "posix", so openOrCreate cannot take one of these errors for a missing
// file.
Unexpected<Error> cipherError(std::string message) { return unexpected(Error::make("keychain", -1, std::move(message))); }

std::string_view bytesOf(const std::array<unsigned char, ItemCipher::kKeySize>& key) {
  return {reinterpret_cast<const char*>(key.data()), key.size()};
}

Expected<std::array<unsigned char, ItemCipher::kKeySize>> readKey(const std::filesystem::path& keyFile) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
  fs::FileDescriptor file(::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.get() < 0) return unexpected(Error::posix(errno, keyFile.string()));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return unexpected(Error::posix(errno, keyFile.string()));
  // The mask covers the group and other bits: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and is
  // refused.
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
  if (auto filled = crypto::fillRandom(key); !filled) {
    return cipherError("no random bytes for the device key: " + filled.error().message);
  }
  // The staging file shares the key's directory because link() cannot cross filesystems.
  std::string staging = keyFile.string() + ".XXXXXX";
  int fd = ::mkstemp(staging.data());
  if (fd < 0) return unexpected(Error::posix(errno, staging));
  fs::FileDescriptor file(fd);
  // Mode, content and fsync all come before the link, so the final name never refers to an
  // unfinished key.
  bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                 ::fsync(fd) == 0;
  ::explicit_bzero(key.data(), key.size());
  int saved = errno;
  // EEXIST counts as success: another creator was first, and its key stays.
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
  const auto& module = crypto::cryptoModule();
  if (!module) return unexpected(module.error());
  auto key = readKey(keyFile);
  // Only a missing file leads to creation. A damaged or too widely readable key is reported, as a
  // new key could not open secrets sealed earlier.
  if (!key && key.error().domain == "posix" && key.error().code == ENOENT) {
    ZOL_TRY(createKey(keyFile));
    // Read back instead of using the generated bytes, because a concurrent creator's key may be
    // the one in place.
    key = readKey(keyFile);
  }
  if (!key) return unexpected(key.error());
  ItemCipher cipher(**module, *key);
  ::explicit_bzero(key->data(), key->size());
  return cipher;
}

ItemCipher::ItemCipher(ItemCipher&& other) noexcept : crypto_(other.crypto_), key_(other.key_) {
  ::explicit_bzero(other.key_.data(), other.key_.size());
}

ItemCipher::~ItemCipher() { ::explicit_bzero(key_.data(), key_.size()); }

Expected<std::string> ItemCipher::seal(std::string_view plaintext, std::string_view associatedData) const {
  std::string nonce(kNonceSize, '\0');
  if (auto filled = crypto::fillRandom({reinterpret_cast<unsigned char*>(nonce.data()), nonce.size()}); !filled) {
    return cipherError("no random bytes for a nonce: " + filled.error().message);
  }
  auto sealed = crypto_->sealAes256Gcm(bytesOf(key_), nonce, plaintext, associatedData);
  if (!sealed) return cipherError(sealed.error().message);
  // open() cuts at the same offsets: a 5-byte secret becomes 12 + 5 + 16 = 33 bytes.
  return nonce + *sealed;
}

Expected<std::string> ItemCipher::open(std::string_view sealed, std::string_view associatedData) const {
  // 28 bytes is the least possible, the sealed form of an empty plaintext. The check also keeps
  // both substr calls in range.
  if (sealed.size() < kNonceSize + kTagSize) return cipherError("sealed data too short");
  auto plaintext = crypto_->openAes256Gcm(bytesOf(key_), sealed.substr(0, kNonceSize), sealed.substr(kNonceSize),
                                          associatedData);
  if (!plaintext) return cipherError(plaintext.error().message);
  return plaintext;
}

}  // namespace zol
