// The store's journal: what a reload makes of a journal a dead process left, a
// journal that cannot be written, and checkpoints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/foundation/crypto.h"
#include "storage/batch_journal.h"
#include "storage/key_value_storage.h"
#include "storage/manifest.h"
#include "storage/store_process_state.h"

namespace zol::storage {
namespace {

namespace stdfs = std::filesystem;

// Runs KeyValueStorage and BatchJournal directly on temporary directories, without a module or a
// queue. Storage calls answer with an array: element 0 holds the errors, null on success, and
// element 1 the data. Batches stay in the journal until a checkpoint, and destroying a storage is
// one, so a test that needs a filled journal copies the directory while the instance is still
// alive. The copy is then damaged or extended, reloaded with the process-wide state reset, and
// checked both through the returned values and through the files.
std::string readText(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. The stream is a temporary, so the text is flushed and the file closed
// before the function returns.
void writeText(const stdfs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

Value pair(const std::string& key, const std::string& value) { return Value::array({key, value}); }

// A checkpoint empties the journal and leaves the file for the next batches.
bool journalHolds(const stdfs::path& directory) {
  const stdfs::path journal = directory / kJournalFileName;
  // Existence comes first because file_size throws on a missing file.
  return stdfs::exists(journal) && stdfs::file_size(journal) > 0;
}

// Values of this length are expected in a file of their own, named by the MD5 of the key, while
// short ones such as "1" sit in the manifest. The two differ in letter and length, so a stale or
// half-replaced file cannot pass for the other.
const std::string kBigOld(3000, 'o');
const std::string kBigNew(2000, 'n');

class StoreJournalTest : public ::testing::Test {
 protected:
  StoreJournalTest() {
    // mkdtemp overwrites the X's in place, so it needs a writable string rather than a literal.
    std::string pattern = (stdfs::temp_directory_path() / "zol-journal-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  // Runs after the test body, so storages held in its locals have already been destroyed, with
  // their last checkpoint, when the directory goes.
  ~StoreJournalTest() override {
    StoreProcessState::shared().resetForTesting();
    stdfs::remove_all(root_);
  }

  // Storages opened here share one process-wide state, which is why reload resets it first. The
  // limit is a parameter so that a test can pass it with a few thousand bytes.
  std::unique_ptr<KeyValueStorage> open(const stdfs::path& directory,
                                        std::size_t checkpointBytes = KeyValueStorage::kCheckpointBytes) {
    return std::make_unique<KeyValueStorage>(directory, true, StoreProcessState::shared(), checkpointBytes);
  }
  // Reads `keys` as a new process would: nothing cached.
  Value reload(const stdfs::path& directory, const Value& keys) {
    StoreProcessState::shared().resetForTesting();
    // The storage is a temporary, destroyed before this returns, so files inspected afterwards
    // also reflect its closing checkpoint.
    return open(directory)->readEntries(keys).at(1);
  }
  // What a kill leaves: the files as they are now, the instance never destroyed.
  stdfs::path copyAsKilled(const stdfs::path& directory) {
    // Destroying the original would checkpoint it and empty the journal, so the kill is imitated
    // by a copy. The counter gives each copy its own directory.
    const stdfs::path copy = root_ / ("killed-" + std::to_string(++copies_));
    stdfs::copy(directory, copy, stdfs::copy_options::recursive);
    return copy;
  }

  stdfs::path root_;
  int copies_ = 0;
};

// Files written after the journal's flush may not have reached the disk: the reload
// rebuilds them from the journal, whatever state they are in.
struct LostWrite {
  // Becomes the suffix of the test name, so it must be unique and made of letters and digits.
  const char* name;
  // Gets the killed copy, never the live directory. It is a plain function pointer, so the lambdas
  // passed here cannot capture.
  void (*damage)(const stdfs::path& directory);
};

class LostWriteTest : public StoreJournalTest, public ::testing::WithParamInterface<LostWrite> {};

// The three batches overwrite a small and a big value, add a big key and remove a key, so the
// replay has to apply them in order: taking only the first would give "small" as "1" and bring
// "gone" back.
TEST_P(LostWriteTest, AcknowledgedBatchesAreRebuiltFromTheJournalOnLoad) {
  const stdfs::path directory = root_ / "store";
  auto storage = open(directory);
  ASSERT_TRUE(storage->writeEntries(Value::array({pair("small", "1"), pair("big", kBigOld), pair("gone", "x")}))[0].is_null());
  ASSERT_TRUE(storage->writeEntries(Value::array({pair("small", "2"), pair("big", kBigNew), pair("grown", kBigOld)}))[0].is_null());
  ASSERT_TRUE(storage->removeEntries(Value::array({"gone"}))[0].is_null());
  // Without this the case would prove nothing. The batches carry 3000 + 2000 + 3000 characters of
  // big values, which must stay under the default checkpoint limit.
  ASSERT_TRUE(journalHolds(directory));

  const stdfs::path killed = copyAsKilled(directory);
  GetParam().damage(killed);
  const Value read = reload(killed, Value::array({"small", "big", "grown", "gone"}));
  // Entries come back in the order asked for, and the removed key is answered with null rather
  // than left out.
  EXPECT_EQ(read, Value::array({Value::array({"small", "2"}), Value::array({"big", kBigNew}),
                                Value::array({"grown", kBigOld}), Value::array({"gone", nullptr})}));

  // The replay was made durable in the usual format and the journal is gone.
  EXPECT_FALSE(journalHolds(killed));
  auto manifest = Manifest::parse(readText(killed / "manifest.json"));
  ASSERT_TRUE(manifest);
  // "small", "big" and "grown"; "gone" must not be listed any more.
  EXPECT_EQ(manifest->size(), 3u);
  EXPECT_EQ(readText(killed / crypto::md5Hex("big")), kBigNew);
}

// "Nothing" is the control. The other cases empty, remove or age the manifest or a value file. The
// old manifest still lists "gone" and lacks "grown", and its null for "big" means the value is in
// its own file. "ValueFileOld" is intact but one batch behind, so checking that the file exists
// would not be enough to notice it.
INSTANTIATE_TEST_SUITE_P(
    Damages, LostWriteTest,
    ::testing::Values(
        LostWrite{"Nothing", [](const stdfs::path&) {}},
        LostWrite{"ManifestEmpty", [](const stdfs::path& d) { writeText(d / "manifest.json", ""); }},
        LostWrite{"ManifestMissing", [](const stdfs::path& d) { stdfs::remove(d / "manifest.json"); }},
        LostWrite{"ManifestOfTheFirstBatch",
                  [](const stdfs::path& d) { writeText(d / "manifest.json", R"({"small":"1","big":null,"gone":"x"})"); }},
        LostWrite{"ValueFileEmpty", [](const stdfs::path& d) { writeText(d / crypto::md5Hex("big"), ""); }},
        LostWrite{"ValueFileOld", [](const stdfs::path& d) { writeText(d / crypto::md5Hex("big"), kBigOld); }},
        LostWrite{"ValueFileMissing", [](const stdfs::path& d) { stdfs::remove(d / crypto::md5Hex("grown")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreJournalTest, JournalThatCannotBeWrittenFailsTheBatchAndChangesNothing) {
  const stdfs::path directory = root_ / "store";
  // The temporary storage is destroyed at the end of this statement, which leaves manifest and
  // value file as the settled state that the failing batch must not touch.
  ASSERT_TRUE(open(directory)->writeEntries(Value::array({pair("small", "1"), pair("big", kBigOld)}))[0].is_null());
  ASSERT_FALSE(journalHolds(directory)) << "destruction checkpoints";
  stdfs::remove(directory / kJournalFileName);
  const std::string manifestBefore = readText(directory / "manifest.json");

  // A directory in the journal's place makes opening it fail, and the child keeps a plain remove
  // from clearing it away.
  stdfs::create_directories(directory / kJournalFileName / "child");  // cannot be opened for writing
  auto storage = open(directory);
  const Value errors =
      storage->writeEntries(Value::array({pair("small", "2"), pair("big", kBigNew), pair("other", kBigNew)}))[0];
  ASSERT_TRUE(errors.is_array()) << errors.dump();
  std::vector<std::string> failed;
  for (const Value& record : errors) {
    const std::string message = record["message"].get<std::string>();
    // Cuts off the cause that follows the fixed text: "Failed to write value." is 22 characters
    // and "Failed to write manifest file." is 30. Records with a key get it appended, giving
    // "Failed to write value.big".
    failed.push_back(record.contains("key") ? message.substr(0, 22) + record["key"].get<std::string>()
                                            : message.substr(0, 30));
  }
  // "small" has no error of its own because its value lives in the manifest, whose single error
  // covers it.
  EXPECT_THAT(failed, ::testing::UnorderedElementsAre("Failed to write value.big", "Failed to write value.other",
                                                      "Failed to write manifest file."));

  // Asks the instance that failed, so the rejected values must not linger in its memory either.
  EXPECT_EQ(storage->readEntries(Value::array({"small", "big", "other"}))[1],
            Value::array({Value::array({"small", "1"}), Value::array({"big", kBigOld}), Value::array({"other", nullptr})}));
  EXPECT_EQ(storage->listKeys()[1].size(), 2u);
  EXPECT_EQ(readText(directory / "manifest.json"), manifestBefore);
  EXPECT_EQ(readText(directory / crypto::md5Hex("big")), kBigOld);
  EXPECT_FALSE(stdfs::exists(directory / crypto::md5Hex("other")));
  // Value files prepared for the failed batch must not be left behind under their temporary names.
  for (const auto& entry : stdfs::directory_iterator(directory)) {
    EXPECT_EQ(entry.path().filename().string().find(".staged-"), std::string::npos) << entry.path();
  }

  // The same instance is used again: one failed append must not disable it for good.
  stdfs::remove_all(directory / kJournalFileName);
  EXPECT_TRUE(storage->writeEntries(Value::array({pair("big", kBigNew)}))[0].is_null()) << "writable again";
  storage.reset();
  EXPECT_EQ(reload(directory, Value::array({"big"})), Value::array({Value::array({"big", kBigNew})}));
}

TEST_F(StoreJournalTest, CheckpointsPastTheSizeLimitAndWhenDestroyed) {
  const stdfs::path directory = root_ / "store";
  // The limit is 2 * 2000 = 4000 bytes. The first batch stays below it with its 2000-byte value;
  // the second adds 3000 more, which passes it and triggers the checkpoint.
  auto storage = open(directory, 2 * kBigNew.size());
  ASSERT_TRUE(storage->writeEntries(Value::array({pair("big", kBigNew)}))[0].is_null());
  EXPECT_TRUE(journalHolds(directory)) << "under the limit";
  ASSERT_TRUE(storage->writeEntries(Value::array({pair("big", kBigOld), pair("small", "s")}))[0].is_null());
  EXPECT_FALSE(journalHolds(directory)) << "past the limit";

  ASSERT_TRUE(storage->removeEntries(Value::array({"small"}))[0].is_null());
  EXPECT_TRUE(journalHolds(directory));
  storage.reset();
  EXPECT_FALSE(journalHolds(directory));
  // nullopt marks a value kept in its own file; "small" is gone from the manifest.
  EXPECT_EQ(Manifest::parse(readText(directory / "manifest.json"))->members(), (Manifest::Members{{"big", std::nullopt}}));
  EXPECT_EQ(readText(directory / crypto::md5Hex("big")), kBigOld);
}

// removeAll records the empty store first: a kill before the manifest and the
// directory are gone must not bring back the batches in the journal.
TEST_F(StoreJournalTest, RemoveAllCutShortReloadsEmpty) {
  const stdfs::path directory = root_ / "store";
  auto storage = open(directory);
  ASSERT_TRUE(storage->writeEntries(Value::array({pair("small", "1"), pair("big", kBigOld)}))[0].is_null());
  // The copy's journal still holds the batch, so the record added next has to override it.
  const stdfs::path before = copyAsKilled(directory);
  BatchJournal journal(before);
  std::string empty;
  // An empty manifest and no value files: the record of an empty store, written by hand to stop at
  // the chosen moment.
  appendJournalRecord(empty, "{}", {});
  ASSERT_TRUE(journal.append(empty));
  stdfs::remove(before / "manifest.json");  // killed right after the manifest went

  EXPECT_EQ(reload(before, Value::array({"small", "big"})),
            Value::array({Value::array({"small", nullptr}), Value::array({"big", nullptr})}));
  EXPECT_FALSE(stdfs::exists(before / crypto::md5Hex("big"))) << "no value file outlives its key";
}

TEST_F(StoreJournalTest, RecoveryCutsATornTailSoTheNextRecordFollowsTheLastWholeOne) {
  const stdfs::path directory = root_ / "journal";
  stdfs::create_directories(directory);
  std::string first, second;
  appendJournalRecord(first, R"({"a":"1"})", {});
  appendJournalRecord(second, R"({"a":"2"})", {});
  {
    // The scope ends this journal object before the file is extended behind its back.
    BatchJournal journal(directory);
    ASSERT_TRUE(journal.append(first));
  }
  // Half a record, as a process that died during an append would leave it.
  std::ofstream(directory / kJournalFileName, std::ios::binary | std::ios::app) << second.substr(0, second.size() / 2);

  BatchJournal journal(directory);
  ASSERT_EQ(journal.recover().size(), 1u);
  // The torn half is cut from the file itself, not just skipped. Otherwise the next append would
  // land behind it and could not be found as a whole record.
  EXPECT_EQ(stdfs::file_size(directory / kJournalFileName), first.size());
  ASSERT_TRUE(journal.append(second));
  const auto records = journal.recover();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].manifest, R"({"a":"2"})");
}

// A journal stays read-only until its directory entry is flushed: one left so by a
// process that died in between is flushed and made writable by the next.
TEST_F(StoreJournalTest, AJournalLeftReadOnlyIsMadeWritableAndUsed) {
  const stdfs::path directory = root_ / "journal";
  stdfs::create_directories(directory);
  writeText(directory / kJournalFileName, "");
  stdfs::permissions(directory / kJournalFileName, stdfs::perms::owner_read);

  BatchJournal journal(directory);
  std::string record;
  appendJournalRecord(record, "{}", {});
  ASSERT_TRUE(journal.append(record));
  // The comparison is exact, so group and others must not gain access.
  EXPECT_EQ(stdfs::status(directory / kJournalFileName).permissions(), stdfs::perms::owner_read | stdfs::perms::owner_write);
  EXPECT_EQ(journal.recover().size(), 1u);
}

}  // namespace
}  // namespace zol::storage
