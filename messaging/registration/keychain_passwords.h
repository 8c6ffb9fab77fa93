#pragma once
// Generic-password items of one keychain service, by account: what device registration
// keeps in the device keychain (the check-in's credentials, token records). Items are
// readable after the first unlock and never leave the device. Thread-safe (the keychain
// is); calls may block on the keychain's database.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/expected.h"

namespace zol {
class Keychain;
}

namespace zol::messaging {

class KeychainPasswords {
 public:
  KeychainPasswords(std::shared_ptr<Keychain> keychain, std::string service);

  // None when no item has that account.
  Expected<std::optional<std::string>> read(const std::string& account) const;
  // Every item of the service: account and data.
  Expected<std::vector<std::pair<std::string, std::string>>> readAll() const;
  // Adds the item or replaces its data.
  Expected<void> write(const std::string& account, const std::string& data);
  // Succeeds when nothing was there.
  Expected<void> remove(const std::string& account);

 private:
  std::shared_ptr<Keychain> keychain_;
  std::string service_;
};

}  // namespace zol::messaging
