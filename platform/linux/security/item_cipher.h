#pragma once
// Sealing of keychain secrets with the device key: AES-256-GCM, a fresh 96-bit nonce
// per sealing, and the owning item's identity as associated data so that a sealed
// secret does not open in another application's row. The device key lives in a file
// only the owner can read (0600 in a 0700 directory), created once per device.
// Thread-safe after creation.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol {
namespace crypto {
struct CryptoModule;
}

class ItemCipher {
 public:
  static constexpr std::size_t kKeySize = 32;

  // Reads `keyFile`, or creates it with a new random key when it does not exist yet.
  // Two processes creating it at once agree on one key. Opens the cryptography module,
  // whose absence is the error.
  static Expected<ItemCipher> openOrCreate(const std::filesystem::path& keyFile);
  ItemCipher(ItemCipher&& other) noexcept;
  ItemCipher& operator=(ItemCipher&&) = delete;
  ItemCipher(const ItemCipher&) = delete;
  ItemCipher& operator=(const ItemCipher&) = delete;
  ~ItemCipher();

  // nonce | ciphertext | tag
  Expected<std::string> seal(std::string_view plaintext, std::string_view associatedData) const;
  // Fails when the sealed bytes or their associated data were altered.
  Expected<std::string> open(std::string_view sealed, std::string_view associatedData) const;

 private:
  ItemCipher(const crypto::CryptoModule& crypto, const std::array<unsigned char, kKeySize>& key)
      : crypto_(&crypto), key_(key) {}
  const crypto::CryptoModule* crypto_;
  std::array<unsigned char, kKeySize> key_{};
};

}  // namespace zol
