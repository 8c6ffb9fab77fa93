/*
 * Reads and writes the password items of one keychain service. Each method builds a query from
 * service_ and, except in readAll, an account, then turns the keychain's status into a result. A
 * missing item is an ordinary outcome throughout; other statuses than success become errors.
 */
#include "messaging/registration/keychain_passwords.h"

#include "platform/keychain.h"

namespace zol::messaging {

KeychainPasswords::KeychainPasswords(std::shared_ptr<Keychain> keychain, std::string service)
    : keychain_(std::move(keychain)), service_(std::move(service)) {}

Expected<std::optional<std::string>> KeychainPasswords::read(const std::string& account) const {
  KeychainQuery query;
  query.service = service_;
  query.account = account;
  query.returnData = true;
  KeychainMatch match = keychain_->copyMatchingWithoutPrompt(std::move(query));
  // A missing item is a success holding none, so callers can tell it from a keychain that could
  // not be read.
  if (match.status == sec::kItemNotFound) return std::optional<std::string>{};
  if (match.status != sec::kSuccess) return unexpected(securityError(match.status));
  if (match.items.empty() || !match.items.front().data) return std::optional<std::string>{};
  return std::optional<std::string>(*match.items.front().data);
}

Expected<std::vector<std::pair<std::string, std::string>>> KeychainPasswords::readAll() const {
  // With no account set, the query covers the whole service. The attributes are asked for because
  // the account names come from them, and the limit because a keychain search returns a single
  // match by default.
  KeychainQuery query;
  query.service = service_;
  query.returnData = true;
  query.returnAttributes = true;
  query.matchLimit = MatchLimit::All;
  KeychainMatch match = keychain_->copyMatchingWithoutPrompt(std::move(query));
  std::vector<std::pair<std::string, std::string>> items;
  if (match.status == sec::kItemNotFound) return items;
  if (match.status != sec::kSuccess) return unexpected(securityError(match.status));
  for (auto& item : match.items)
    if (item.account && item.data) items.emplace_back(*item.account, std::move(*item.data));
  return items;
}

// Updates first and adds only when there is nothing to update, since adding an item that exists
// fails as a duplicate.
Expected<void> KeychainPasswords::write(const std::string& account, const std::string& data) {
  KeychainQuery query;
  query.service = service_;
  query.account = account;
  KeychainItemUpdate change;
  change.data = data;
  OSStatus status = keychain_->update(query, change);
  if (status == sec::kItemNotFound) {
    KeychainItemAttributes attributes;
    attributes.service = service_;
    attributes.account = account;
    // Set only on adding: an update changes the data alone, so an existing item keeps the
    // accessibility it was created with.
    attributes.accessible = KeychainAccessible::AfterFirstUnlockThisDeviceOnly;
    attributes.data = data;
    status = keychain_->add(attributes);
  }
  if (status != sec::kSuccess) return unexpected(securityError(status));
  return {};
}

Expected<void> KeychainPasswords::remove(const std::string& account) {
  KeychainQuery query;
  query.service = service_;
  query.account = account;
  const OSStatus status = keychain_->remove(query);
  // Counting a missing item as success lets a removal be repeated, for instance after
  // CheckinStore::remove failed on its file.
  if (status != sec::kSuccess && status != sec::kItemNotFound) return unexpected(securityError(status));
  return {};
}

}  // namespace zol::messaging
