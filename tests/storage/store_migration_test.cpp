// Moving data of older store releases into the data directory when a module instance
// is created: which copy wins, what is deleted and what is left in place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "tests/storage/store_harness.h"

namespace zol::storage::testing {
namespace {

namespace stdfs = std::filesystem;

// A location's state before migration: absent, a directory without a manifest, or a
// manifest dated `hours` after a common base.
struct Seed {
  // An undated location holds just its "owner" file. The date compared is the modification time of
  // manifest.json, so it needs that file.
  enum Kind { Absent, Undated, Dated } kind = Absent;
  // Used for Dated alone; only the order between locations matters.
  int hours = 0;
};
constexpr Seed kAbsent{Seed::Absent};
constexpr Seed kUndated{Seed::Undated};
constexpr Seed dated(int hours) { return {Seed::Dated, hours}; }

struct MigrationCase {
  const char* name;
  Seed oldest, secondOldest, intermediate, data;
  const char* dataOwner;          // whose content the data directory holds ("" none)
  const char* intermediateOwner;  // whose content Documents/KeyValueStore_V1 holds ("" none)
  // Whether the two oldest directories still exist afterwards. It is false in every row, so a
  // source is deleted even when it lost the comparison.
  bool oldestLeft, secondOldestLeft;
};

std::string readText(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StoreMigrationTest : public StoreTest, public ::testing::WithParamInterface<MigrationCase> {
 protected:
  stdfs::path documents() { return environment_.container().directory(SearchPathDirectory::Documents); }
  // Spelled out here because the directory is seeded before any module instance exists that could
  // be asked for it.
  stdfs::path dataDirectory() {
    return environment_.container().directory(SearchPathDirectory::ApplicationSupport) /
           std::string(kTestBundleIdentifier) / "KeyValueStore_V1";
  }

  // Builds one location in the given state. The owner file is written for undated locations too,
  // so that they can be told apart without a manifest.
  void seed(const stdfs::path& directory, Seed seed, const std::string& owner) {
    if (seed.kind == Seed::Absent) return;
    stdfs::create_directories(directory);
    std::ofstream(directory / "owner") << owner;
    if (seed.kind == Seed::Undated) return;
    // The pieces join to {"owner":"A"}, a valid manifest, so the letter can also be read through
    // the store.
    std::ofstream(directory / "manifest.json") << R"({"owner":")" << owner << R"("})";
    // Must come after the manifest is written, since writing sets the time to now.
    stdfs::last_write_time(directory / "manifest.json", base_ + std::chrono::hours(seed.hours));
  }

  // A missing directory gives "", which is how the table writes "none".
  static std::string ownerOf(const stdfs::path& directory) {
    return stdfs::exists(directory) ? readText(directory / "owner") : "";
  }

  // Far enough back that the latest date used, three hours on, is still in the past.
  const stdfs::file_time_type base_ = stdfs::file_time_type::clock::now() - std::chrono::hours(1000);
};

// In "ChainThroughIntermediateButDataExists", A at 3 hours beats the intermediate at 1 and
// replaces it, but the data directory already exists and keeps D although it is older than A.
TEST_P(StoreMigrationTest, MovesTheNewestOlderStoreIntoPlace) {
  const MigrationCase& migration = GetParam();
  seed(documents() / "LegacyStoreA", migration.oldest, "A");
  seed(documents() / "LegacyStoreB_V1", migration.secondOldest, "B");
  seed(documents() / "KeyValueStore_V1", migration.intermediate, "I");
  seed(dataDirectory(), migration.data, "D");

  // Creating the instance is what migrates, so all seeding has to be done by now.
  store();

  EXPECT_EQ(ownerOf(dataDirectory()), migration.dataOwner);
  EXPECT_EQ(ownerOf(documents() / "KeyValueStore_V1"), migration.intermediateOwner);
  EXPECT_EQ(stdfs::exists(documents() / "LegacyStoreA"), migration.oldestLeft);
  EXPECT_EQ(stdfs::exists(documents() / "LegacyStoreB_V1"), migration.secondOldestLeft);
  // Undated winners bring no manifest along, so there is no "owner" key to read for them.
  if (stdfs::exists(dataDirectory() / "manifest.json")) {
    EXPECT_EQ(store().valueOf("owner"), migration.dataOwner) << "the store serves the migrated data";
  }
}

// Ties go to the oldest store among the two sources, and to the source against the intermediate
// copy. An undated store loses to a dated one. The intermediate copy stays after it has been
// copied on, so both owners are usually the same letter; they differ where data already existed.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreMigrationTest,
    ::testing::Values(
        MigrationCase{"NothingToMigrate", kAbsent, kAbsent, kAbsent, kAbsent, "", "", false, false},
        MigrationCase{"OnlyOldest", dated(1), kAbsent, kAbsent, kAbsent, "A", "A", false, false},
        MigrationCase{"OnlySecondOldest", kAbsent, dated(1), kAbsent, kAbsent, "B", "B", false, false},
        MigrationCase{"SecondOldestLater", dated(1), dated(2), kAbsent, kAbsent, "B", "B", false, false},
        MigrationCase{"OldestLater", dated(2), dated(1), kAbsent, kAbsent, "A", "A", false, false},
        MigrationCase{"EqualDatesOldestWins", dated(1), dated(1), kAbsent, kAbsent, "A", "A", false, false},
        MigrationCase{"UndatedSecondOldestLoses", dated(1), kUndated, kAbsent, kAbsent, "A", "A", false, false},
        MigrationCase{"UndatedOldestLoses", kUndated, dated(1), kAbsent, kAbsent, "B", "B", false, false},
        MigrationCase{"BothUndatedOldestWins", kUndated, kUndated, kAbsent, kAbsent, "A", "A", false, false},
        MigrationCase{"IntermediateLaterIsKept", dated(1), kAbsent, dated(2), kAbsent, "I", "I", false, false},
        MigrationCase{"SourceLaterReplacesIntermediate", dated(2), kAbsent, dated(1), kAbsent, "A", "A", false,
                      false},
        MigrationCase{"EqualDatesSourceReplacesIntermediate", dated(1), kAbsent, dated(1), kAbsent, "A", "A",
                      false, false},
        MigrationCase{"OnlyIntermediateIsCopiedAndLeft", kAbsent, kAbsent, dated(1), kAbsent, "I", "I", false,
                      false},
        MigrationCase{"ExistingDataLaterIsNeverOverwritten", kAbsent, kAbsent, dated(1), dated(2), "D", "I", false,
                      false},
        MigrationCase{"ExistingDataOlderIsNeverOverwritten", kAbsent, kAbsent, dated(2), dated(1), "D", "I", false,
                      false},
        MigrationCase{"ChainThroughIntermediateButDataExists", dated(3), kAbsent, dated(1), dated(2), "D", "A",
                      false, false}),
    [](const auto& info) { return std::string(info.param.name); });

using StoreMigrationLogTest = StoreTest;

TEST_F(StoreMigrationLogTest, UnusableApplicationSupportIsLoggedAndTheStoreStillAnswers) {
  const stdfs::path documents = environment_.container().directory(SearchPathDirectory::Documents);
  stdfs::create_directories(documents / "KeyValueStore_V1");
  std::ofstream(documents / "KeyValueStore_V1" / "manifest.json") << R"({"k":"v"})";
  const stdfs::path support = environment_.container().directory(SearchPathDirectory::ApplicationSupport);
  // The directory has to go first, because a file cannot be opened for writing at a directory's
  // path. The file then blocks creating anything below it.
  stdfs::remove_all(support);
  std::ofstream(support) << "not a directory";

  // Capturing starts before the instance is created, as the warning is logged during creation.
  LogCapture log;
  store();
  const auto lines = log.lines();
  ASSERT_EQ(log.count(LogLevel::Warning), 1u);
  EXPECT_THAT(lines.back().message, ::testing::StartsWith("Failed to create storage directory during migration.: "));
  EXPECT_TRUE(stdfs::exists(documents / "KeyValueStore_V1")) << "nothing is lost";

  // The call still completes, with the error in element 0, instead of throwing or never calling
  // back.
  ValueList listed = store().call("listKeys");
  EXPECT_THAT(listed[0]["message"].get<std::string>(), ::testing::StartsWith("Failed to create storage directory."));
}

}  // namespace
}  // namespace zol::storage::testing
