#pragma once
// A thin RAII layer over one SQLite connection: prepared statements cached by their
// text, every value bound as a parameter. Not thread-safe: the owner serialises use.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/expected.h"

namespace zol {

struct SqlBlob {
  std::string bytes;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, SqlBlob>;

class SqliteStatement {
 public:
  explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  // Resets, clears the bindings and binds `values` to ?1, ?2, ...
  Expected<void> bind(const std::vector<SqlValue>& values);
  // SQLITE_ROW -> true, SQLITE_DONE -> false.
  Expected<bool> step();
  void reset();
  // Resets and drops the bound values, so no secret stays in a cached statement.
  void clear();

  bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string bytes(int column) const;
  std::optional<std::string> optionalBytes(int column) const;

 private:
  sqlite3_stmt* statement_;
};

class SqliteDatabase {
 public:
  static Expected<std::unique_ptr<SqliteDatabase>> open(const std::filesystem::path& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs fixed SQL without parameters (schema, pragmas, transactions).
  Expected<void> execute(std::string_view sql);
  // The cached statement for `sql`, reset and ready to bind.
  Expected<SqliteStatement*> prepare(const std::string& sql);
  std::int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(database_); }
  int changes() const { return sqlite3_changes(database_); }
  Error error(int code) const;

 private:
  explicit SqliteDatabase(sqlite3* database) : database_(database) {}

  struct Prepared {
    sqlite3_stmt* raw = nullptr;
    std::unique_ptr<SqliteStatement> statement;
  };
  sqlite3* database_;
  std::map<std::string, Prepared, std::less<>> statements_;
};

// Rolls back unless committed.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& database) : database_(database) {}
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  Expected<void> begin() { return database_.execute("BEGIN IMMEDIATE"); }
  Expected<void> commit();

 private:
  SqliteDatabase& database_;
  bool open_ = true;
};

}  // namespace zol
