/*
 * Keeps each token record as serialized text in a keychain item whose account name is built from
 * sender and scope. Reads check that the decoded record matches its account, so a damaged or
 * misplaced item behaves like a missing one. Read failures are logged and hidden from the caller,
 * while save and remove return theirs.
 */
#include "messaging/registration/token_store.h"

#include "platform/log.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "Messaging";

// The joined name isn't unique by itself: sender "a|b" with scope "c" and sender "a" with scope
// "b|c" both give "a|b|c". That is why find compares the fields too.
std::string accountFor(const std::string& sender, const std::string& scope) { return sender + "|" + scope; }

// The last argument makes malformed text yield a discarded value instead of an exception;
// fromValue refuses that because it isn't an object.
std::optional<TokenRecord> decode(const std::string& data) {
  return TokenRecord::fromValue(Value::parse(data, nullptr, false));
}

}  // namespace

TokenStore::TokenStore(std::shared_ptr<Keychain> keychain)
    : items_(std::move(keychain), std::string(kTokenKeychainService)) {}

std::optional<TokenRecord> TokenStore::find(const std::string& sender, const std::string& scope) const {
  auto data = items_.read(accountFor(sender, scope));
  if (!data) {
    log::warning(kLogCategory, "Cannot read a stored token: " + data.error().describe());
    return std::nullopt;
  }
  // The read succeeded but there is no such item, which is normal and not logged.
  if (!*data) return std::nullopt;
  auto record = decode(**data);
  // The account is only a key; the record itself must be the one asked for.
  if (!record || record->sender != sender || record->scope != scope) return std::nullopt;
  return record;
}

std::vector<TokenRecord> TokenStore::all() const {
  std::vector<TokenRecord> records;
  auto items = items_.readAll();
  if (!items) {
    log::warning(kLogCategory, "Cannot read the stored tokens: " + items.error().describe());
    return records;
  }
  // One bad item is skipped without losing the others.
  for (const auto& [account, data] : *items)
    if (auto record = decode(data); record && account == accountFor(record->sender, record->scope))
      records.push_back(std::move(*record));
  return records;
}

// The account comes from the record's own fields, which is what lets the later reads accept it.
Expected<void> TokenStore::save(const TokenRecord& record) {
  return items_.write(accountFor(record.sender, record.scope), record.toValue().dump());
}

Expected<void> TokenStore::remove(const std::string& sender, const std::string& scope) {
  return items_.remove(accountFor(sender, scope));
}

}  // namespace zol::messaging
