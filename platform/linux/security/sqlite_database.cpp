/*
 * Runs SQL over one SQLite connection and reports failures as errors of the "sqlite" domain. A
 * caller gets a statement from prepare, binds its values, steps until false and reads the columns
 * after each true. Statements belong to the database object and are reused by SQL text, so two
 * users of the same text share one cursor and the later prepare resets the earlier one.
 */
#include "platform/linux/security/sqlite_database.h"

namespace zol {

Expected<void> SqliteStatement::bind(const std::vector<SqlValue>& values) {
  // The reset comes first because SQLite refuses to bind to a statement that is still running. It
  // keeps the old values, so they are cleared separately; a shorter list then leaves its remaining
  // parameters NULL.
  reset();
  sqlite3_clear_bindings(statement_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    int index = static_cast<int>(i) + 1;
    int result = SQLITE_OK;
    if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
      result = sqlite3_bind_int64(statement_, index, *number);
    } else if (const auto* text = std::get_if<std::string>(&values[i])) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so `values` may be destroyed before the
      // first step.
      result = sqlite3_bind_text64(statement_, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* blob = std::get_if<SqlBlob>(&values[i])) {
      result = sqlite3_bind_blob64(statement_, index, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT);
    } else {
      result = sqlite3_bind_null(statement_, index);
    }
    if (result != SQLITE_OK) return unexpected(Error::make("sqlite", result, sqlite3_errstr(result)));
  }
  return {};
}

Expected<bool> SqliteStatement::step() {
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  return unexpected(Error::make("sqlite", result, sqlite3_errstr(result)));
}

void SqliteStatement::reset() { sqlite3_reset(statement_); }

void SqliteStatement::clear() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::string SqliteStatement::bytes(int column) const {
  // The blob is fetched before its size, since fetching may convert the column. SQLite gives a
  // null pointer for an empty blob as well as for NULL; both become an empty string here, and
  // optionalBytes tells them apart.
  const void* data = sqlite3_column_blob(statement_, column);
  int size = sqlite3_column_bytes(statement_, column);
  if (!data || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::optional<std::string> SqliteStatement::optionalBytes(int column) const {
  if (isNull(column)) return std::nullopt;
  return bytes(column);
}

Expected<std::unique_ptr<SqliteDatabase>> SqliteDatabase::open(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  int result = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
  // Wrapped before the result is checked: SQLite usually returns a handle even when opening fails,
  // and the destructor then closes it.
  std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(raw));
  if (result != SQLITE_OK) return unexpected(Error::make("sqlite", result, path.string() + ": " + sqlite3_errstr(result)));
  // Two processes on one device share the file; a writer waits for the other briefly.
  sqlite3_busy_timeout(raw, 5000);
  return database;
}

SqliteDatabase::~SqliteDatabase() {
  // Statements are finalized first, because sqlite3_close_v2 keeps the connection alive while any
  // remain.
  for (auto& [sql, prepared] : statements_) sqlite3_finalize(prepared.raw);
  sqlite3_close_v2(database_);
}

Error SqliteDatabase::error(int code) const {
  return Error::make("sqlite", code, database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(code));
}

Expected<void> SqliteDatabase::execute(std::string_view sql) {
  // The copy supplies the terminating NUL that a string_view need not have.
  std::string text(sql);
  int result = sqlite3_exec(database_, text.c_str(), nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) return unexpected(error(result));
  return {};
}

Expected<SqliteStatement*> SqliteDatabase::prepare(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    found->second.statement->reset();
    return found->second.statement.get();
  }
  sqlite3_stmt* raw = nullptr;
  int result = sqlite3_prepare_v3(database_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                                  nullptr);
  if (result != SQLITE_OK) return unexpected(error(result));
  auto statement = std::make_unique<SqliteStatement>(raw);
  SqliteStatement* pointer = statement.get();
  statements_.emplace(sql, Prepared{raw, std::move(statement)});
  return pointer;
}

SqliteTransaction::~SqliteTransaction() {
  if (open_) (void)database_.execute("ROLLBACK");
}

Expected<void> SqliteTransaction::commit() {
  // A failed COMMIT leaves `open_` true, so the destructor still rolls back.
  ZOL_TRY(database_.execute("COMMIT"));
  open_ = false;
  return {};
}

}  // namespace zol
