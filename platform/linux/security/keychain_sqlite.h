#pragma once
// The keychain of the simulated device in SQLite (WAL): one row per item, item data
// and private keys sealed with the device key (ItemCipher), every other attribute in
// the clear so that queries run in SQL. One connection per Keychain object, serialised
// by a mutex; several processes on one device share the file through SQLite's locks.

#include <memory>
#include <mutex>

#include "platform/keychain.h"
#include "platform/linux/security/item_cipher.h"
#include "platform/linux/security/sqlite_database.h"

namespace zol {

class KeychainSqlite final : public Keychain {
 public:
  explicit KeychainSqlite(KeychainConfig config);
  ~KeychainSqlite() override;

  static std::filesystem::path databasePath(const std::filesystem::path& deviceDataDirectory);

 protected:
  Expected<std::int64_t, OSStatus> insertImpl(const KeychainItemAttributes& attributes,
                                              std::string_view publicKey) override;
  Expected<std::vector<KeychainItem>, OSStatus> findImpl(const KeychainQuery& query,
                                                         const std::vector<std::string>& groups) override;
  Expected<std::string, OSStatus> loadSecretImpl(std::int64_t persistentReference) override;
  OSStatus updateImpl(const std::vector<std::int64_t>& references, const KeychainItemUpdate& changes) override;
  OSStatus deleteImpl(const std::vector<std::int64_t>& references) override;
  void deleteRequiringPasscodeImpl() override;
  Expected<KeyPair> generateKeyPairImpl(KeyType type, int sizeInBits) override;
  Expected<std::string> signImpl(const std::string& privateKey, SignatureAlgorithm algorithm,
                                 std::string_view message) override;

 private:
  // Opens on first use; false (and one logged line) when the keychain is unavailable.
  bool ready();
  Expected<void> openStorage();
  Expected<void> deletePasscodeItems();
  OSStatus failed(const Error& error, std::string_view what);

  std::mutex mutex_;
  bool openAttempted_ = false;
  std::unique_ptr<SqliteDatabase> database_;
  std::unique_ptr<ItemCipher> cipher_;
};

}  // namespace zol
