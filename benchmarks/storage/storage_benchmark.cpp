// The key-value store against SQLite (one table, WAL, synchronous=FULL, one
// transaction per batch) doing the same work at the same durability: batch writes and
// reads, warm and cold, single writes into a large store, 10 KB values, and the
// manifest's serialisation.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/value.h"
#include "storage/key_value_storage.h"
#include "storage/manifest.h"
#include "storage/store_process_state.h"

namespace zol::storage {
namespace {

namespace stdfs = std::filesystem;

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (stdfs::temp_directory_path() / "zol-storage-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TemporaryDirectory() { stdfs::remove_all(path_); }
  const stdfs::path& path() const { return path_; }

 private:
  stdfs::path path_;
};

std::string key(int index) { return "key-" + std::to_string(index); }
std::string value(int index, int round, std::size_t length) {
  std::string text = std::to_string(index) + ":" + std::to_string(round) + ":";
  text.resize(length, 'v');
  return text;
}

Value pairs(int count, int round, std::size_t length, int firstIndex = 0) {
  Value list = Value::array();
  for (int i = firstIndex; i < firstIndex + count; ++i) list.push_back(Value::array({key(i), value(i, round, length)}));
  return list;
}

Value keys(int count) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i) list.push_back(key(i));
  return list;
}

// Warm: the store instance and the SQLite connection that wrote the data, caches
// filled. Cold: a new store instance (manifest not loaded, value cache empty) and a
// new SQLite connection (its page cache empty); the OS file cache stays warm for both.
enum Temperature : int { kWarm = 0, kCold = 1 };
const char* temperatureName(std::int64_t temperature) { return temperature == kCold ? "cold" : "warm"; }

// ---- the store

struct Store {
  TemporaryDirectory directory;
  std::unique_ptr<KeyValueStorage> storage = open();
  ~Store() { StoreProcessState::shared().resetForTesting(); }

  std::unique_ptr<KeyValueStorage> open() const {
    return std::make_unique<KeyValueStorage>(directory.path() / "KeyValueStore_V1", true, StoreProcessState::shared());
  }
  // What a new instance starts from: nothing loaded, nothing cached.
  void reopen() {
    storage = open();
    StoreProcessState::shared().cache().clear();
  }
};

void check(const ValueList& result) {
  if (!result.at(0).is_null()) throw std::runtime_error(result[0].dump());
}

void BM_Store_BatchWrite(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const auto temperature = state.range(2);
  state.SetLabel(temperatureName(temperature));
  Store store;
  check(store.storage->writeEntries(pairs(count, 0, length)));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Value batch = pairs(count, ++round, length);
    // Like SQLite's connection below, the old instance closes (and checkpoints) untimed.
    if (temperature == kCold) store.storage.reset();
    state.ResumeTiming();
    if (temperature == kCold) store.reopen();
    check(store.storage->writeEntries(batch));
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Store_BatchRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const auto temperature = state.range(2);
  state.SetLabel(temperatureName(temperature));
  Store store;
  check(store.storage->writeEntries(pairs(count, 0, length)));
  const Value wanted = keys(count);
  check(store.storage->readEntries(wanted));  // fills the value cache
  for (auto _ : state) {
    if (temperature == kCold) store.reopen();
    benchmark::DoNotOptimize(store.storage->readEntries(wanted));
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Store_SingleWrite(benchmark::State& state) {
  const int stored = static_cast<int>(state.range(0));
  Store store;
  for (int first = 0; first < stored; first += 10'000) {
    check(store.storage->writeEntries(pairs(std::min(10'000, stored - first), 0, 100, first)));
  }
  int round = 0;
  for (auto _ : state) check(store.storage->writeEntries(pairs(1, ++round, 100)));
}

void BM_Manifest_Serialize(benchmark::State& state) {
  Manifest manifest;
  for (int i = 0; i < state.range(0); ++i) manifest.set(key(i), value(i, 0, 100));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = manifest.serialize();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Manifest_Parse(benchmark::State& state) {
  Manifest manifest;
  for (int i = 0; i < state.range(0); ++i) manifest.set(key(i), value(i, 0, 100));
  const std::string text = manifest.serialize();
  for (auto _ : state) benchmark::DoNotOptimize(Manifest::parse(text));
}

// The floor of a read whose values are in memory: the same answer built from a
// plain list of the values, with no lookup at all.
void BM_Answer_Build(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const Value wanted = keys(count);
  std::vector<std::string> values;
  for (int i = 0; i < count; ++i) values.push_back(value(i, 0, length));
  for (auto _ : state) {
    Value result = Value::array();
    auto& pairs = result.get_ref<Value::array_t&>();
    pairs.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      auto& pair = pairs.emplace_back(Value::value_t::array).get_ref<Value::array_t&>();
      pair.reserve(2);
      pair.push_back(wanted[i]);
      pair.emplace_back(values[i]);
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// ---- SQLite: one table, WAL, synchronous=FULL (one sync of the log per transaction)

class SqliteConnection {
 public:
  explicit SqliteConnection(const stdfs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT value FROM entries WHERE key = ?1", -1, &select_, nullptr);
  }
  ~SqliteConnection() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void write(const Value& batch) {
    exec("BEGIN");
    for (const Value& pair : batch) {
      const auto& k = pair[0].get_ref<const std::string&>();
      const auto& v = pair[1].get_ref<const std::string&>();
      sqlite3_bind_text(insert_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert_, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
      sqlite3_reset(insert_);
    }
    exec("COMMIT");
  }

  // Builds the same answer as the store's readEntries.
  Value read(const Value& wanted) {
    Value result = Value::array();
    exec("BEGIN");
    for (const Value& keyValue : wanted) {
      const auto& k = keyValue.get_ref<const std::string&>();
      sqlite3_bind_text(select_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      Value found = nullptr;
      if (sqlite3_step(select_) == SQLITE_ROW) {
        found = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select_, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
      }
      sqlite3_reset(select_);
      result.push_back(Value::array({keyValue, std::move(found)}));
    }
    exec("COMMIT");
    return result;
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

struct Sqlite {
  TemporaryDirectory directory;
  std::unique_ptr<SqliteConnection> db = open();

  std::unique_ptr<SqliteConnection> open() const { return std::make_unique<SqliteConnection>(directory.path() / "store.db"); }
  void reopen() {
    db.reset();
    db = open();
  }
};

void BM_Sqlite_BatchWrite(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const auto temperature = state.range(2);
  state.SetLabel(temperatureName(temperature));
  Sqlite sqlite;
  sqlite.db->write(pairs(count, 0, length));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Value batch = pairs(count, ++round, length);
    if (temperature == kCold) sqlite.db.reset();
    state.ResumeTiming();
    if (temperature == kCold) sqlite.db = sqlite.open();
    sqlite.db->write(batch);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Sqlite_BatchRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const auto temperature = state.range(2);
  state.SetLabel(temperatureName(temperature));
  Sqlite sqlite;
  sqlite.db->write(pairs(count, 0, length));
  const Value wanted = keys(count);
  benchmark::DoNotOptimize(sqlite.db->read(wanted));
  for (auto _ : state) {
    if (temperature == kCold) {
      state.PauseTiming();
      sqlite.db.reset();
      state.ResumeTiming();
      sqlite.db = sqlite.open();
    }
    benchmark::DoNotOptimize(sqlite.db->read(wanted));
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Sqlite_SingleWrite(benchmark::State& state) {
  const int stored = static_cast<int>(state.range(0));
  Sqlite sqlite;
  for (int first = 0; first < stored; first += 10'000) sqlite.db->write(pairs(std::min(10'000, stored - first), 0, 100, first));
  int round = 0;
  for (auto _ : state) sqlite.db->write(pairs(1, ++round, 100));
}

// {pairs, value length, warm|cold}: 10,000 small values kept inline; 100 values of 10 KB in files.
#define BATCH_ARGS                                                                                     \
  ->ArgsProduct({{10'000}, {100}, {kWarm, kCold}})->ArgsProduct({{100}, {10'240}, {kWarm, kCold}}) \
      ->ArgNames({"pairs", "length", "cold"})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Store_BatchWrite) BATCH_ARGS;
BENCHMARK(BM_Sqlite_BatchWrite) BATCH_ARGS;
BENCHMARK(BM_Store_BatchRead) BATCH_ARGS;
BENCHMARK(BM_Sqlite_BatchRead) BATCH_ARGS;
BENCHMARK(BM_Answer_Build)->Args({10'000, 100})->Args({100, 10'240})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_SingleWrite)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_SingleWrite)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Manifest_Serialize)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Manifest_Parse)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zol::storage

BENCHMARK_MAIN();
