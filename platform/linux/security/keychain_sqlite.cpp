/*
 * Keeps keychain items as rows of one SQLite table, with the secret sealed by the device key and
 * the other columns unsealed for matching. Storage opens on first use: the methods that need it
 * take mutex_, call ready() and only then touch database_ and cipher_. A search returns attributes
 * and row ids without secrets; loading, updating and deleting work from those ids. Sealing and
 * opening both derive associated data from the row's class and access group, so these columns must
 * not change after insertion. Key generation and signing use neither the database nor the lock.
 */
#include "platform/linux/security/keychain_sqlite.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/linux/crypto/crypto_loader.h"
#include "platform/linux/security/rsa_keys.h"
#include "platform/log.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "Keychain";

// Enum values are stored as their position; never reorder the enums.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  class INTEGER NOT NULL,
  access_group TEXT NOT NULL,
  service TEXT,
  server TEXT,
  account TEXT,
  label TEXT,
  application_tag BLOB,
  key_type INTEGER,
  key_class INTEGER,
  key_size INTEGER,
  application_label BLOB,
  synchronizable INTEGER NOT NULL,
  accessible INTEGER NOT NULL,
  access_flags INTEGER,
  public_key BLOB,
  secret BLOB NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS item_identity ON items (
  class, access_group, synchronizable, ifnull(service, ''), ifnull(server, ''), ifnull(account, ''),
  ifnull(application_tag, x''), ifnull(key_type, -1), ifnull(key_class, -1), ifnull(application_label, x'')
);
)sql";

// readItem reads these by position, from id at 0 to public_key at 14. A column added or moved here
// needs the same change there.
constexpr const char* kItemColumns =
    "id, class, access_group, service, server, account, label, application_tag, key_type, key_class, key_size, "
    "synchronizable, accessible, access_flags, public_key";

// An absent value is bound as SQL NULL. An insert stores it as such, while updateImpl's ifnull
// takes it to mean no change.
SqlValue optionalText(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

SqlValue optionalBlob(const std::optional<std::string>& bytes) {
  if (!bytes) return nullptr;
  return SqlBlob{*bytes};
}

// Stores the enum's position, or NULL when absent. The identity index folds that NULL to -1, apart
// from positions counted from 0.
template <typename Enum>
SqlValue optionalEnum(const std::optional<Enum>& value) {
  if (!value) return nullptr;
  return static_cast<std::int64_t>(*value);
}

// The sealed secret belongs to its class and application group.
std::string associatedData(std::int64_t itemClass, std::string_view group) {
  return "zol.keychain.v1|" + std::to_string(itemClass) + "|" + std::string(group);
}

// The digest is part of the identity index, so two keys that agree in all other identity columns
// are still separate items when their public keys differ.
Expected<std::string> applicationLabel(std::string_view publicKey) {
  return crypto::digest(crypto::DigestAlgorithm::SHA1, publicKey);
}

// The row must come from a SELECT of kItemColumns. The secret is not among those columns, so
// listing items never unseals anything.
KeychainItem readItem(const SqliteStatement& row) {
  KeychainItem item;
  item.persistentReference = row.integer(0);
  item.itemClass = static_cast<KeychainItemClass>(row.integer(1));
  item.accessGroup = row.bytes(2);
  item.service = row.optionalBytes(3);
  item.server = row.optionalBytes(4);
  item.account = row.optionalBytes(5);
  item.label = row.optionalBytes(6);
  item.applicationTag = row.optionalBytes(7);
  if (!row.isNull(8)) item.keyType = static_cast<KeyType>(row.integer(8));
  if (!row.isNull(9)) item.keyClass = static_cast<KeyClass>(row.integer(9));
  if (!row.isNull(10)) item.keySizeInBits = static_cast<int>(row.integer(10));
  item.synchronizable = row.integer(11) != 0;
  item.accessible = static_cast<KeychainAccessible>(row.integer(12));
  // Non-NULL flags are what mark an item as having access control, even when they are 0. Its
  // accessibility comes from the shared column, so item.accessible has to be read first.
  if (!row.isNull(13)) item.accessControl = AccessControl{item.accessible, static_cast<std::uint32_t>(row.integer(13))};
  item.publicKey = row.bytes(14);
  return item;
}

// The low byte of an extended SQLite code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067,
// and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Cipher errors carry -1, which masks to 255 and ends as
// kIO.
OSStatus statusForSqlite(const Error& error) {
  int primary = static_cast<int>(error.code) & 0xff;
  if (primary == SQLITE_CONSTRAINT) return sec::kDuplicateItem;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return sec::kNotAvailable;
  return sec::kIO;
}

// The directory holds the device key: owner only, whoever created it.
Expected<void> ensurePrivateDirectory(const std::filesystem::path& directory) {
  std::error_code code;
  std::filesystem::create_directories(directory, code);
  if (code) return unexpected(Error::posix(code.value(), directory.string()));
  // create_directories leaves an existing directory's mode alone, so the mode is set on every
  // opening.
  if (::chmod(directory.c_str(), 0700) != 0) return unexpected(Error::posix(errno, directory.string()));
  return {};
}

}  // namespace

std::shared_ptr<Keychain> Keychain::create(KeychainConfig config) {
  return std::make_shared<KeychainSqlite>(std::move(config));
}

// Must name the same "keychain" directory that openStorage creates and makes private.
std::filesystem::path KeychainSqlite::databasePath(const std::filesystem::path& deviceDataDirectory) {
  return deviceDataDirectory / "keychain" / "keychain.db";
}

KeychainSqlite::KeychainSqlite(KeychainConfig config) : Keychain(std::move(config)) {}

KeychainSqlite::~KeychainSqlite() = default;

// Runs from ready() with mutex_ held. The directory comes first because both the key file and the
// database live in it. The schema statements use IF NOT EXISTS, so reopening an existing database
// changes nothing there.
Expected<void> KeychainSqlite::openStorage() {
  auto directory = config().deviceDataDirectory / "keychain";
  ZOL_TRY(ensurePrivateDirectory(directory));
  auto cipher = ItemCipher::openOrCreate(directory / "device.key");
  if (!cipher) return unexpected(cipher.error());
  auto database = SqliteDatabase::open(databasePath(config().deviceDataDirectory));
  if (!database) return unexpected(database.error());
  ZOL_TRY((*database)->execute("PRAGMA journal_mode=WAL"));
  // In WAL mode a commit survives the process at once and a power loss from the next
  // checkpoint on; syncing every commit would make each store cost two disk flushes.
  ZOL_TRY((*database)->execute("PRAGMA synchronous=NORMAL"));
  // SQLite then overwrites deleted content with zeros instead of leaving it in free pages.
  ZOL_TRY((*database)->execute("PRAGMA secure_delete=ON"));
  ZOL_TRY((*database)->execute(kSchema));
  ZOL_TRY((*database)->execute("PRAGMA user_version=1"));
  // The members are set only after every setup statement has worked, but before the passcode
  // clean-up, which needs database_.
  cipher_ = std::make_unique<ItemCipher>(std::move(*cipher));
  database_ = std::move(*database);
  // The passcode may have gone while no application ran.
  if (!config().authentication || !config().authentication->passcodeSet()) return deletePasscodeItems();
  return {};
}

// Call with mutex_ held. An open database_ is the sign of readiness; after a failure it stays
// null, so the next call tries the opening again.
bool KeychainSqlite::ready() {
  if (database_) return true;
  auto opened = openStorage();
  if (opened) return true;
  // openStorage may fail after setting both members, in the passcode clean-up. Without the reset
  // the next call would take the storage as ready.
  database_.reset();
  cipher_.reset();
  // Logged for the first failure only, since each later operation may retry and fail the same way.
  if (!openAttempted_) log::error(kLogCategory, "the keychain is not available: " + opened.error().describe());
  openAttempted_ = true;
  return false;
}

// Logs and translates in one step. Callers that already have a status use it for the log entry
// alone and drop the result.
OSStatus KeychainSqlite::failed(const Error& error, std::string_view what) {
  log::error(kLogCategory, std::string(what) + ": " + error.describe());
  return statusForSqlite(error);
}

// attributes.accessGroup must be set, as it is dereferenced unchecked. The secret is sealed before
// the row is written, and the new row's id is returned as the persistent reference.
Expected<std::int64_t, OSStatus> KeychainSqlite::insertImpl(const KeychainItemAttributes& attributes,
                                                             std::string_view publicKey) {
  std::lock_guard lock(mutex_);
  if (!ready()) return Unexpected<OSStatus>{sec::kNotAvailable};
  auto itemClass = static_cast<std::int64_t>(attributes.itemClass);
  const std::string& group = *attributes.accessGroup;
  auto sealed = cipher_->seal(attributes.data, associatedData(itemClass, group));
  if (!sealed) return Unexpected<OSStatus>{failed(sealed.error(), "sealing an item")};
  // The access control's own accessibility wins over the separate attribute; with neither given,
  // the item gets AfterFirstUnlock.
  KeychainAccessible accessible = attributes.accessControl ? attributes.accessControl->accessible
                                                           : attributes.accessible.value_or(KeychainAccessible::AfterFirstUnlock);
  SqlValue flags = nullptr;
  if (attributes.accessControl) flags = static_cast<std::int64_t>(attributes.accessControl->flags);
  SqlValue label = nullptr;
  SqlValue key = nullptr;
  // Only keys carry a public key and its digest. For other classes both columns stay NULL and
  // publicKey is ignored.
  if (attributes.itemClass == KeychainItemClass::Key) {
    auto keyDigest = applicationLabel(publicKey);
    if (!keyDigest) return Unexpected<OSStatus>{failed(keyDigest.error(), "labelling a key")};
    label = SqlBlob{std::move(*keyDigest)};
    key = SqlBlob{std::string(publicKey)};
  }

  auto statement = database_->prepare(
      "INSERT INTO items (class, access_group, service, server, account, label, application_tag, key_type, "
      "key_class, key_size, application_label, synchronizable, accessible, access_flags, public_key, secret) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
  if (!statement) return Unexpected<OSStatus>{failed(statement.error(), "preparing an insert")};
  SqlValue size = nullptr;
  if (attributes.keySizeInBits) size = static_cast<std::int64_t>(*attributes.keySizeInBits);
  // The order follows ?1 to ?16. The local label is the key digest for application_label at ?11,
  // whereas the item's own label goes to ?6.
  auto bound = (*statement)->bind({itemClass, group, optionalText(attributes.service), optionalText(attributes.server),
                                   optionalText(attributes.account), optionalText(attributes.label),
                                   optionalBlob(attributes.applicationTag), optionalEnum(attributes.keyType),
                                   optionalEnum(attributes.keyClass), size, label,
                                   static_cast<std::int64_t>(attributes.synchronizable),
                                   static_cast<std::int64_t>(accessible), flags, key, SqlBlob{std::move(*sealed)}});
  if (!bound) return Unexpected<OSStatus>{failed(bound.error(), "binding an insert")};
  auto stepped = (*statement)->step();
  (*statement)->clear();
  if (!stepped) {
    // The item_identity index finds duplicates here. SQLite treats NULLs in a unique index as
    // distinct, so the index wraps nullable columns in ifnull; otherwise two equal items without a
    // server would both be accepted. The item's label is not part of the identity.
    OSStatus status = statusForSqlite(stepped.error());
    // A duplicate is an ordinary answer for the caller, so it is returned without a log entry.
    if (status != sec::kDuplicateItem) failed(stepped.error(), "adding an item");
    return Unexpected<OSStatus>{status};
  }
  // Read under the same lock as the insert, so no other insert through this object can come
  // between. AUTOINCREMENT keeps ids of deleted rows from being given out again.
  return database_->lastInsertRowId();
}

// Builds the SELECT from the fields the query sets and joins them with AND; an unset field places
// no condition. Finding nothing gives an empty vector, not an error.
Expected<std::vector<KeychainItem>, OSStatus> KeychainSqlite::findImpl(const KeychainQuery& query,
                                                                       const std::vector<std::string>& groups) {
  std::lock_guard lock(mutex_);
  if (!ready()) return Unexpected<OSStatus>{sec::kNotAvailable};
  std::string sql = std::string("SELECT ") + kItemColumns + " FROM items WHERE class = ?1";
  std::vector<SqlValue> values{static_cast<std::int64_t>(query.itemClass)};
  // The value is pushed first, so the vector's size is its placeholder number. With two groups and
  // a service the text reads class = ?1, access_group IN (?2, ?3), service = ?4. Column names are
  // literals from this method, and query values are only ever bound.
  auto where = [&](const char* column, SqlValue value) {
    values.push_back(std::move(value));
    sql += std::string(" AND ") + column + " = ?" + std::to_string(values.size());
  };
  sql += " AND access_group IN (";
  // With no groups the list is empty, which SQLite accepts and which matches no row.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    values.push_back(groups[i]);
    sql += (i ? ", ?" : "?") + std::to_string(values.size());
  }
  sql += ")";
  if (query.service) where("service", *query.service);
  if (query.server) where("server", *query.server);
  if (query.account) where("account", *query.account);
  if (query.label) where("label", *query.label);
  if (query.applicationTag) where("application_tag", SqlBlob{*query.applicationTag});
  if (query.keyType) where("key_type", static_cast<std::int64_t>(*query.keyType));
  if (query.keyClass) where("key_class", static_cast<std::int64_t>(*query.keyClass));
  if (query.persistentReference) where("id", *query.persistentReference);
  // Any adds no condition, so synchronizable and local items both match.
  if (query.synchronizable != Synchronizable::Any) {
    where("synchronizable", static_cast<std::int64_t>(query.synchronizable == Synchronizable::Yes));
  }
  // Ids grow with insertion, so a limit of one gives the oldest match.
  sql += " ORDER BY id";
  if (query.matchLimit == MatchLimit::One) sql += " LIMIT 1";

  auto statement = database_->prepare(sql);
  if (!statement) return Unexpected<OSStatus>{failed(statement.error(), "preparing a query")};
  auto bound = (*statement)->bind(values);
  if (!bound) return Unexpected<OSStatus>{failed(bound.error(), "binding a query")};
  std::vector<KeychainItem> items;
  while (true) {
    auto row = (*statement)->step();
    // An error partway through drops the items read so far; the caller never gets a partial list.
    if (!row) return Unexpected<OSStatus>{failed(row.error(), "reading items")};
    if (!*row) break;
    items.push_back(readItem(**statement));
  }
  (*statement)->clear();
  return items;
}

// A missing row gives kItemNotFound, while a row whose secret fails authentication gives kDecode.
Expected<std::string, OSStatus> KeychainSqlite::loadSecretImpl(std::int64_t persistentReference) {
  std::lock_guard lock(mutex_);
  if (!ready()) return Unexpected<OSStatus>{sec::kNotAvailable};
  auto statement = database_->prepare("SELECT class, access_group, secret FROM items WHERE id = ?1");
  if (!statement) return Unexpected<OSStatus>{failed(statement.error(), "preparing a read")};
  auto bound = (*statement)->bind({persistentReference});
  if (!bound) return Unexpected<OSStatus>{failed(bound.error(), "binding a read")};
  auto row = (*statement)->step();
  if (!row) return Unexpected<OSStatus>{failed(row.error(), "reading an item")};
  if (!*row) return Unexpected<OSStatus>{sec::kItemNotFound};
  // Secret, class and group are taken from the current row before clear() ends the statement's
  // use.
  std::string sealed = (*statement)->bytes(2);
  // Rebuilt from the stored columns and not from the caller's wishes; it must equal the string
  // used at sealing or the open below fails.
  std::string data = associatedData((*statement)->integer(0), (*statement)->bytes(1));
  (*statement)->clear();
  auto opened = cipher_->open(sealed, data);
  if (!opened) {
    log::error(kLogCategory, "an item's data does not open with this device's key");
    return Unexpected<OSStatus>{sec::kDecode};
  }
  return std::move(*opened);
}

// Applies the same changes to all references in one transaction. Each error returns before
// commit(), which is reached only after the whole list has gone through.
OSStatus KeychainSqlite::updateImpl(const std::vector<std::int64_t>& references, const KeychainItemUpdate& changes) {
  std::lock_guard lock(mutex_);
  if (!ready()) return sec::kNotAvailable;
  SqliteTransaction transaction(*database_);
  if (auto begun = transaction.begin(); !begun) return failed(begun.error(), "starting an update");
  for (std::int64_t reference : references) {
    // Stays NULL when the secret is not being changed, and ifnull in the UPDATE then keeps the
    // stored one.
    SqlValue sealed = nullptr;
    if (changes.data) {
      auto owner = database_->prepare("SELECT class, access_group FROM items WHERE id = ?1");
      if (!owner) return failed(owner.error(), "preparing an update");
      if (auto bound = (*owner)->bind({reference}); !bound) return failed(bound.error(), "binding an update");
      auto row = (*owner)->step();
      if (!row) return failed(row.error(), "reading an item");
      // An item deleted since the search is skipped, not reported. Without new data the UPDATE
      // simply matches no row, with the same outcome.
      if (!*row) continue;
      // Sealed afresh for each row, because the associated data depends on that row's class and
      // group.
      auto sealedData = cipher_->seal(*changes.data, associatedData((*owner)->integer(0), (*owner)->bytes(1)));
      (*owner)->clear();
      if (!sealedData) return failed(sealedData.error(), "sealing an item");
      sealed = SqlBlob{std::move(*sealedData)};
    }
    auto statement = database_->prepare(
        "UPDATE items SET account = ifnull(?1, account), label = ifnull(?2, label), secret = ifnull(?3, secret) "
        "WHERE id = ?4");
    if (!statement) return failed(statement.error(), "preparing an update");
    auto bound = (*statement)->bind({optionalText(changes.account), optionalText(changes.label), sealed, reference});
    if (!bound) return failed(bound.error(), "binding an update");
    auto stepped = (*statement)->step();
    (*statement)->clear();
    if (!stepped) {
      // A new account can collide with another item's identity, for example when two accounts of
      // one service are renamed alike. That ends the update with kDuplicateItem.
      OSStatus status = statusForSqlite(stepped.error());
      if (status != sec::kDuplicateItem) failed(stepped.error(), "updating an item");
      return status;
    }
  }
  if (auto committed = transaction.commit(); !committed) return failed(committed.error(), "committing an update");
  return sec::kSuccess;
}

// All deletions share one transaction. A reference without a row deletes nothing and is no error,
// so repeating a deletion succeeds.
OSStatus KeychainSqlite::deleteImpl(const std::vector<std::int64_t>& references) {
  std::lock_guard lock(mutex_);
  if (!ready()) return sec::kNotAvailable;
  SqliteTransaction transaction(*database_);
  if (auto begun = transaction.begin(); !begun) return failed(begun.error(), "starting a deletion");
  for (std::int64_t reference : references) {
    auto statement = database_->prepare("DELETE FROM items WHERE id = ?1");
    if (!statement) return failed(statement.error(), "preparing a deletion");
    if (auto bound = (*statement)->bind({reference}); !bound) return failed(bound.error(), "binding a deletion");
    if (auto stepped = (*statement)->step(); !stepped) return failed(stepped.error(), "deleting an item");
  }
  if (auto committed = transaction.commit(); !committed) return failed(committed.error(), "committing a deletion");
  return sec::kSuccess;
}

// Takes no lock and does not call ready(): openStorage runs it while ready() is still at work, and
// its other caller already holds mutex_. database_ must be set.
Expected<void> KeychainSqlite::deletePasscodeItems() {
  auto statement = database_->prepare("DELETE FROM items WHERE accessible = ?1");
  if (!statement) return unexpected(statement.error());
  ZOL_TRY((*statement)->bind({static_cast<std::int64_t>(KeychainAccessible::WhenPasscodeSetThisDeviceOnly)}));
  auto stepped = (*statement)->step();
  (*statement)->clear();
  if (!stepped) return unexpected(stepped.error());
  return {};
}

// There is no status to return, so a failure is only logged. If ready() has just opened the
// storage with no passcode set, the items are already gone and this finds none.
void KeychainSqlite::deleteRequiringPasscodeImpl() {
  std::lock_guard lock(mutex_);
  if (!ready()) return;
  if (auto deleted = deletePasscodeItems(); !deleted) failed(deleted.error(), "removing the items that need a passcode");
}

// The key type is not consulted: the pair is RSA of the given size. Any failure, whatever its
// cause, is reported as kParam.
Expected<Keychain::KeyPair> KeychainSqlite::generateKeyPairImpl(KeyType /*type*/, int sizeInBits) {
  auto pair = rsa::generate(sizeInBits);
  if (!pair) return unexpected(securityError(sec::kParam));
  return KeyPair{std::move(pair->privateKey), std::move(pair->publicKey)};
}

// Signs with SHA-256 whichever algorithm is passed, and reports any failure as kDecode. The
// private key comes in already unsealed, so cipher_ is not needed.
Expected<std::string> KeychainSqlite::signImpl(const std::string& privateKey, SignatureAlgorithm /*algorithm*/,
                                               std::string_view message) {
  auto signature = rsa::signSha256(privateKey, message);
  if (!signature) return unexpected(securityError(sec::kDecode));
  return signature;
}

}  // namespace zol
