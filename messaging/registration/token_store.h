#pragma once
// Token records in the device keychain, one generic-password item per sender and
// scope. A record that cannot be read back is treated as absent (the token is fetched
// again). Thread-safe; calls may block on the keychain's database.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/registration/keychain_passwords.h"
#include "messaging/registration/token_record.h"

namespace zol::messaging {

inline constexpr std::string_view kTokenKeychainService = "com.zol.messaging.tokens";

class TokenStore {
 public:
  explicit TokenStore(std::shared_ptr<Keychain> keychain);

  std::optional<TokenRecord> find(const std::string& sender, const std::string& scope) const;
  std::vector<TokenRecord> all() const;
  Expected<void> save(const TokenRecord& record);
  Expected<void> remove(const std::string& sender, const std::string& scope);

 private:
  KeychainPasswords items_;
};

}  // namespace zol::messaging
