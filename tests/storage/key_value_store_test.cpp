// The store as the script application sees it: operations, callback shapes, error
// records, value files, the manifest on disk, persistence and invalidation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"
#include "platform/foundation/notification_center.h"
#include "platform/log.h"
#include "storage/manifest.h"
#include "tests/storage/failing_removal.h"
#include "tests/storage/store_harness.h"

namespace zol::storage::testing {
namespace {

namespace stdfs = std::filesystem;
using ::testing::UnorderedElementsAre;

// Binary mode keeps the bytes unchanged, so comparisons with stored text are exact. A file that
// cannot be opened gives an empty string, not an exception.
std::string readText(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates missing parent directories first, so it also works before the store has made its own.
// The stream is a temporary that closes at the end of the statement, so the text is written out
// before the next line runs. Existing content is replaced.
void writeText(const stdfs::path& path, std::string_view text) {
  stdfs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Parses the file itself instead of asking the store, so it shows what was persisted and not what
// is held in memory. Text that does not parse marks the test as failed, and the test then goes on
// with an empty manifest.
Manifest diskManifest(StoreClient& client) {
  auto parsed = Manifest::parse(readText(client.manifestPath()));
  if (!parsed) ADD_FAILURE() << "manifest on disk does not parse";
  return parsed.value_or(Manifest{});
}

// Takes Value for both halves, not strings, so that the bad-input cases can build pairs with
// number or null members.
Value pair(Value key, Value value) { return Value::array({std::move(key), std::move(value)}); }

// Mirrors the store's own naming: a value file sits directly in the data directory under the MD5
// hex of its key. A change to that scheme has to be made here too.
stdfs::path valueFile(StoreClient& client, const std::string& key) {
  return client.dataDirectory() / crypto::md5Hex(key);
}

using KeyValueStoreTest = StoreTest;

TEST_F(KeyValueStoreTest, RegistersItsSixOperationsOnOneSharedQueue) {
  std::vector<std::string> names;
  for (const Operation& operation : store().module().operations()) {
    names.push_back(operation.name);
    EXPECT_EQ(operation.result, ResultKind::None);
    EXPECT_EQ(operation.parameters.back().type, ArgumentType::Callback) << operation.name;
  }
  EXPECT_THAT(names, ::testing::ElementsAre("readEntries", "writeEntries", "mergeEntries", "removeEntries",
                                            "removeAll", "listKeys"));
  EXPECT_EQ(store().module().moduleName(), "KeyValueStore");
  EXPECT_EQ(store().module().queue(), ModuleQueue::OwnSerial);

  // A second client in the same environment must be given the queue the first one uses. The count
  // of one shows that no further serial queue was made for it.
  StoreClient second(environment_);
  EXPECT_EQ(second.queue(), store().queue());
  EXPECT_EQ(environment_.dispatch().serialQueues().size(), 1u);
}

TEST_F(KeyValueStoreTest, WritesAndReadsBackInKeyOrderWithNullForUnknownKeys) {
  EXPECT_TRUE(store().write(Value::array({pair("a", "1"), pair("b", "2")})).is_null());

  // The result holds the errors first, then one pair for each requested key in request order. An
  // empty key is no error when reading and just gives null, whereas writing and removing reject
  // it.
  ValueList result = store().read(Value::array({"b", "missing", "", "a"}));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_TRUE(result[0].is_null());
  EXPECT_EQ(result[1], Value::parse(R"([["b","2"],["missing",null],["",null],["a","1"]])"));

  ValueList keys = store().call("listKeys");
  EXPECT_TRUE(keys[0].is_null());
  // The order of listed keys is not part of the contract, hence the unordered match.
  EXPECT_THAT(keys[1].get<std::vector<std::string>>(), UnorderedElementsAre("a", "b"));
}

TEST_F(KeyValueStoreTest, DataLivesUnderApplicationSupportAndBundleIdentifier) {
  store().write(Value::array({pair("k", "v")}));
  const stdfs::path expected = environment_.container().directory(SearchPathDirectory::ApplicationSupport) /
                               std::string(kTestBundleIdentifier) / "KeyValueStore_V1" / "manifest.json";
  EXPECT_EQ(Value::parse(readText(expected)), Value::parse(R"({"k":"v"})"));
}

// A value of up to 1024 UTF-16 units stays in the manifest and 1025 goes to a file. For example,
// 512 emoji take 2048 bytes but count as 1024 units and stay inline; one more "a" makes 1025 and
// moves the value out.
struct InlineRuleCase {
  const char* name;
  std::string value;
  bool inFile;
};

class InlineRuleTest : public StoreTest, public ::testing::WithParamInterface<InlineRuleCase> {};

TEST_P(InlineRuleTest, CountsUtf16UnitsToChooseInlineOrValueFile) {
  const InlineRuleCase& rule = GetParam();
  ASSERT_TRUE(store().write(Value::array({pair("key", rule.value)})).is_null());

  const Manifest manifest = diskManifest(store());
  ASSERT_NE(manifest.find("key"), nullptr);
  // A manifest entry without a value (JSON null) means that the key exists and its value is in a
  // file. The entry and the file on disk must therefore agree.
  EXPECT_EQ(!manifest.find("key")->has_value(), rule.inFile);
  EXPECT_EQ(stdfs::exists(valueFile(store(), "key")), rule.inFile);
  if (rule.inFile) {
    EXPECT_EQ(readText(valueFile(store(), "key")), rule.value);
  }

  // Both steps are needed for a real read from disk. Clearing the cache forgets values that came
  // from files, and invalidating makes the store load its manifest again. With either left out,
  // the last check could pass from memory.
  StoreProcessState::shared().cache().clear();
  store().invalidate();
  EXPECT_EQ(store().valueOf("key"), rule.value) << "read back from disk";
}

// The count is in units, not bytes: 1024 times the two-byte "é" gives 2048 bytes.
std::string repeat(std::size_t count, std::string_view unit) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// The cases sit on both sides of the limit for one-, two- and four-byte characters, so counting
// bytes or code points would fail at least one. The lambda makes each name the test's suffix,
// which GoogleTest requires to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Values, InlineRuleTest,
    ::testing::Values(InlineRuleCase{"Ascii1024", repeat(1024, "a"), false},
                      InlineRuleCase{"Ascii1025", repeat(1025, "a"), true},
                      // "é" is two UTF-8 bytes but one UTF-16 unit
                      InlineRuleCase{"TwoByte1024", repeat(1024, "\xC3\xA9"), false},
                      // an emoji is two UTF-16 units
                      InlineRuleCase{"Emoji512", repeat(512, "\xF0\x9F\x98\x80"), false},
                      InlineRuleCase{"Emoji512PlusOne", repeat(512, "\xF0\x9F\x98\x80") + "a", true},
                      InlineRuleCase{"Empty", "", false},
                      // values are stored byte for byte: a leading U+FEFF is part of the value
                      InlineRuleCase{"LeadingByteOrderMarkInline", "\xEF\xBB\xBF" "short", false},
                      InlineRuleCase{"LeadingByteOrderMarkInFile", "\xEF\xBB\xBF" + repeat(1100, "b"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, ValueMovesBetweenFileAndManifestAsItGrowsAndShrinks) {
  const std::string large = repeat(2000, "x");
  store().write(Value::array({pair("k", "small")}));
  store().write(Value::array({pair("k", large)}));
  EXPECT_TRUE(stdfs::exists(valueFile(store(), "k")));
  EXPECT_FALSE(diskManifest(store()).find("k")->has_value());

  // Shrinking has to undo both halves of the earlier move: the text returns to the manifest and
  // the file goes away, so no orphan is left behind.
  store().write(Value::array({pair("k", "small again")}));
  EXPECT_FALSE(stdfs::exists(valueFile(store(), "k")));
  EXPECT_EQ(*diskManifest(store()).find("k"), "small again");
  EXPECT_EQ(store().valueOf("k"), "small again");
}

TEST_F(KeyValueStoreTest, OneKeyChangingSizeWithinABatchEndsWithItsLastValue) {
  const std::string first = repeat(1500, "1");
  const std::string last = repeat(1600, "2");
  // The key goes to a file, back inline and to a file again. If the file made obsolete by "small"
  // were deleted only after the whole batch, without checking for a later write, the final value
  // would be lost.
  store().write(Value::array({pair("k", first), pair("k", "small"), pair("k", last)}));
  EXPECT_EQ(readText(valueFile(store(), "k")), last);
  // The opposite order: the batch ends inline, so the file left by the previous batch and the one
  // for the first pair must both be gone.
  store().write(Value::array({pair("k", first), pair("k", "small")}));
  EXPECT_FALSE(stdfs::exists(valueFile(store(), "k")));

  StoreProcessState::shared().cache().clear();
  store().invalidate();
  EXPECT_EQ(store().valueOf("k"), "small");
}

TEST_F(KeyValueStoreTest, MergesOfOneKeyInABatchBuildOnEachOtherBeyondTheCache) {
  // Too large for the memory cache, so the second merge must find the first one's file.
  const std::string huge = repeat(ValueCache::kDefaultCostLimit + 10, "h");
  // The text alone costs more than the cache's whole limit, so the JSON around it cannot fit
  // either.
  store().write(Value::array({pair("k", Value{{"a", huge}}.dump())}));
  EXPECT_TRUE(store().merge(Value::array({pair("k", R"({"b":1})"), pair("k", R"({"c":2})")})).is_null());

  // Finding both "b" and "c" proves that the second merge started from the result of the first.
  // Had it started from the value stored before the batch, "b" would be missing.
  const Value merged = Value::parse(store().valueOf("k").get<std::string>());
  EXPECT_EQ(merged["a"], huge);
  EXPECT_EQ(merged["b"], 1);
  EXPECT_EQ(merged["c"], 2);
}

TEST_F(KeyValueStoreTest, ValueFilesLeftHalfWrittenByAKilledProcessAreRemovedOnLoad) {
  store().write(Value::array({pair("k", "v")}));
  // The name is the key's hash plus a staging suffix, so it differs from the real value file.
  // Clean-up happens on load, which is why the store is invalidated before the next read.
  const stdfs::path leftover = store().dataDirectory() / (crypto::md5Hex("k") + ".staged-Ab12Cd");
  writeText(leftover, "half a val");
  store().invalidate();
  EXPECT_EQ(store().valueOf("k"), "v");
  EXPECT_FALSE(stdfs::exists(leftover));
}

TEST_F(KeyValueStoreTest, RewritesTheManifestOnlyWhenABatchChangedIt) {
  store().write(Value::array({pair("k", "v")}));

  // Deleting the manifest under a running store turns "was it written?" into a check for the
  // file's existence. The store carries on from memory, because it has not been invalidated.
  stdfs::remove(store().manifestPath());
  store().remove(Value::array({"not-there"}));
  store().read(Value::array({"k"}));
  store().call("listKeys");
  EXPECT_FALSE(stdfs::exists(store().manifestPath())) << "unchanged batches must not write";

  store().write(Value::array({pair("k", "v")}));
  EXPECT_TRUE(stdfs::exists(store().manifestPath())) << "the same value written again still counts as a change";
}

TEST_F(KeyValueStoreTest, RemovesKeysAndTheirValueFiles) {
  store().write(Value::array({pair("small", "1"), pair("large", repeat(3000, "y")), pair("kept", "2")}));
  // Removing a key that was never written is not an error, so the batch still answers null.
  EXPECT_TRUE(store().remove(Value::array({"small", "large", "never-written"})).is_null());

  EXPECT_FALSE(stdfs::exists(valueFile(store(), "large")));
  EXPECT_THAT(store().call("listKeys")[1].get<std::vector<std::string>>(), UnorderedElementsAre("kept"));
  EXPECT_TRUE(store().valueOf("large").is_null());
}

TEST_F(KeyValueStoreTest, PersistsAcrossInstancesAndReloadsAfterInvalidation) {
  store().write(Value::array({pair("small", "1"), pair("large", repeat(3000, "z"))}));
  // The cache belongs to the process and not to the instance, so releasing the store does not
  // empty it. It is cleared as well, to make the large value come from its file.
  releaseStore();
  StoreProcessState::shared().cache().clear();
  EXPECT_EQ(store().valueOf("small"), "1");
  EXPECT_EQ(store().valueOf("large"), repeat(3000, "z"));

  // Someone else changed the files: only an invalidated instance sees it.
  writeText(store().manifestPath(), R"({"other":"value"})");
  EXPECT_EQ(store().valueOf("small"), "1");
  store().invalidate();
  EXPECT_TRUE(store().valueOf("small").is_null());
  EXPECT_EQ(store().valueOf("other"), "value");
}

// ---- Bad input: every item fails on its own, the rest of the batch is kept.

struct BadPairCase {
  const char* name;
  Value item;
  std::string message;
  std::optional<Value> keyEntry;  // none: no "key" entry expected
};

class BadPairTest : public StoreTest, public ::testing::WithParamInterface<BadPairCase> {};

TEST_P(BadPairTest, FailsOnlyItsOwnPair) {
  const BadPairCase& bad = GetParam();
  // The bad item stands between two good ones. Stopping at the error would lose "after", and
  // rolling back would lose "before".
  Value errors = store().write(Value::array({pair("before", "1"), bad.item, pair("after", "2")}));

  ASSERT_TRUE(errors.is_array()) << errors.dump();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["message"], bad.message);
  if (bad.keyEntry) {
    EXPECT_EQ(errors[0]["key"], *bad.keyEntry);
  } else {
    EXPECT_FALSE(errors[0].contains("key"));
  }
  EXPECT_EQ(store().valueOf("before"), "1");
  EXPECT_EQ(store().valueOf("after"), "2");
  // Two members, not three: the rejected item must leave no trace in the manifest.
  EXPECT_EQ(diskManifest(store()).size(), 2u);
}

// Key errors echo only the key and carry it in the record: 7 prints as "7" and null as nothing.
// Errors of form echo the whole item as JSON, or a bare string without quotes, and carry no key. A
// value of the wrong type counts as an error of form, even when the key is fine.
INSTANTIATE_TEST_SUITE_P(
    Items, BadPairTest,
    ::testing::Values(
        BadPairCase{"EmptyKey", pair("", "v"), "Invalid key - must be at least one character.  Key: ", Value("")},
        BadPairCase{"NumberKey", pair(7, "v"), "Invalid key - must be a string.  Key: 7", Value(7)},
        BadPairCase{"NullKey", pair(nullptr, "v"), "Invalid key - must be a string.  Key: ", Value(nullptr)},
        BadPairCase{"ThreeElements", Value::array({"k", "v", "x"}),
                    R"(Entries must be arrays of the form [key: string, value: string], got: ["k","v","x"])", std::nullopt},
        BadPairCase{"OneElement", Value::array({"k"}),
                    R"(Entries must be arrays of the form [key: string, value: string], got: ["k"])", std::nullopt},
        BadPairCase{"NotAList", "k=v",
                    "Entries must be arrays of the form [key: string, value: string], got: k=v", std::nullopt},
        BadPairCase{"NumberValue", pair("k", 5),
                    R"(Entries must be arrays of the form [key: string, value: string], got: ["k",5])", std::nullopt},
        BadPairCase{"NullValue", pair("k", nullptr),
                    R"(Entries must be arrays of the form [key: string, value: string], got: ["k",null])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, RemoveAndReadReportKeysThatAreNotStrings) {
  store().write(Value::array({pair("a", "1")}));
  // Two of the three keys are refused, in request order, and the valid "a" after them is still
  // removed.
  Value errors = store().remove(Value::array({1, "", "a"}));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["message"], "Invalid key - must be a string.  Key: 1");
  EXPECT_EQ(errors[1]["message"], "Invalid key - must be at least one character.  Key: ");
  EXPECT_TRUE(store().valueOf("a").is_null());

  // A refused key appears twice: as an error, and as a pair with null in the results, so the pairs
  // still line up with the request. "a" adds no error, since a missing key just reads as null.
  ValueList read = store().read(Value::array({true, "a"}));
  ASSERT_EQ(read[0].size(), 1u);
  EXPECT_EQ(read[0][0]["message"], "Invalid key - must be a string.  Key: true");
  EXPECT_EQ(read[1], Value::parse(R"([[true,null],["a",null]])"));
}

TEST_F(KeyValueStoreTest, ArgumentsThatAreNotListsFailWithOneRecordAndTouchNothing) {
  store().write(Value::array({pair("a", "1")}));
  for (const char* operation : {"writeEntries", "mergeEntries", "removeEntries", "readEntries"}) {
    // An object that looks like a key-to-value map is still refused. It must not be taken as a way
    // of writing "a", which the check after the loop confirms.
    ValueList result = store().call(operation, {Value::object({{"a", "2"}})});
    ASSERT_TRUE(result.at(0).is_array()) << operation;
    EXPECT_EQ(result[0].size(), 1u);
    EXPECT_THAT(result[0][0]["message"].get<std::string>(), ::testing::HasSubstr("expected a list")) << operation;
  }
  EXPECT_EQ(store().valueOf("a"), "1");
}

TEST_F(KeyValueStoreTest, HugeBatchWithScatteredBadPairsKeepsEveryGoodOne) {
  Value pairs = Value::array();
  std::size_t bad = 0;
  // Multiples of 97 from 0 to 4947 get a number as key, which makes 52 bad pairs and 4948 good
  // ones. Ten of the good ones (1, 501, up to 4501) are long enough for a value file, so both
  // kinds of storage are mixed into the one batch.
  for (int i = 0; i < 5000; ++i) {
    if (i % 97 == 0) {
      pairs.push_back(pair(i, "not a string key"));
      ++bad;
    } else {
      pairs.push_back(pair("key" + std::to_string(i), i % 500 == 1 ? repeat(1500, "L") : "v" + std::to_string(i)));
    }
  }
  Value errors = store().write(pairs);
  ASSERT_EQ(errors.size(), bad);
  EXPECT_EQ(diskManifest(store()).size(), 5000 - bad);
  EXPECT_EQ(store().valueOf("key1"), repeat(1500, "L"));
  EXPECT_EQ(store().valueOf("key4999"), "v4999");
}

// ---- Merging

struct MergeCase {
  const char* name;
  std::optional<std::string> stored;  // none: the key has no value
  std::string incoming;
  std::string expectedStored;         // exact text afterwards
  std::string errorSubstring;         // empty: no error expected
};

class MergeTest : public StoreTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTest, DeepMergesObjectsAndRejectsEverythingElse) {
  const MergeCase& merge = GetParam();
  if (merge.stored) store().write(Value::array({pair("k", *merge.stored)}));

  // "other" has no stored value, so its text is taken as it is. Placed after "k", it shows that a
  // failed merge does not end the batch.
  Value errors = store().merge(Value::array({pair("k", merge.incoming), pair("other", "{}")}));
  if (merge.errorSubstring.empty()) {
    EXPECT_TRUE(errors.is_null()) << errors.dump();
  } else {
    ASSERT_EQ(errors.size(), 1u) << errors.dump();
    EXPECT_THAT(errors[0]["message"].get<std::string>(), ::testing::HasSubstr(merge.errorSubstring));
    EXPECT_EQ(errors[0]["key"], "k");
  }
  // Compares text and not parsed JSON, so it also pins down the compact form written after a merge
  // and the untouched bytes after a failure.
  EXPECT_EQ(store().valueOf("k"), merge.expectedStored);
  EXPECT_EQ(store().valueOf("other"), "{}") << "the rest of the batch goes on";
}

// Objects merge member by member, so {"x":1} and {"y":2} under "a" give {"x":1,"y":2}. Any other
// pairing, arrays included, is replaced by the incoming side. With nothing stored the incoming
// text is kept unparsed, even if it is not JSON. At the top level both sides must be objects.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    ::testing::Values(
        MergeCase{"Nested", R"({"a":{"x":1},"b":1})", R"({"a":{"y":2},"b":3})", R"({"a":{"x":1,"y":2},"b":3})", ""},
        MergeCase{"ObjectReplacesScalar", R"({"a":1})", R"({"a":{"y":2}})", R"({"a":{"y":2}})", ""},
        MergeCase{"ScalarReplacesObject", R"({"a":{"x":1}})", R"({"a":[1]})", R"({"a":[1]})", ""},
        MergeCase{"EmptyIncomingReserialises", R"({ "a" : 1 ,"b":[1, 2]})", "{}", R"({"a":1,"b":[1,2]})", ""},
        MergeCase{"NoStoredValueKeepsTextAsIs", std::nullopt, "not json at all", "not json at all", ""},
        MergeCase{"IncomingNotJson", R"({"a":1})", "{oops", R"({"a":1})", "parse error"},
        MergeCase{"StoredNotJson", "plain text", R"({"a":1})", "plain text", "parse error"},
        MergeCase{"IncomingArray", R"({"a":1})", "[1,2]", R"({"a":1})", "merging needs JSON objects"},
        MergeCase{"StoredNumber", "42", R"({"a":1})", "42", "merging needs JSON objects"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, MergeKeepsALargeMergedValueInItsFile) {
  const std::string big = repeat(1100, "b");
  store().write(Value::array({pair("k", R"({"a":"small"})")}));
  // The incoming text alone is over 1024 units, so the merged value has to move from the manifest
  // to a file, just as it would after a plain write.
  EXPECT_TRUE(store().merge(Value::array({pair("k", R"({"b":")" + big + "\"}")})).is_null());
  EXPECT_FALSE(diskManifest(store()).find("k")->has_value());
  EXPECT_EQ(Value::parse(store().valueOf("k").get<std::string>())["b"], big);
}

// ---- removeAll and setup

TEST_F(KeyValueStoreTest, RemoveAllDeletesTheDirectoryAndTheNextWriteRecreatesIt) {
  store().write(Value::array({pair("a", "1"), pair("big", repeat(2000, "q"))}));
  // Success is a single null argument, not a list of errors as for the batch operations.
  EXPECT_EQ(store().call("removeAll"), ValueList{nullptr});
  EXPECT_FALSE(stdfs::exists(store().dataDirectory()));
  EXPECT_EQ(store().call("removeAll"), ValueList{nullptr}) << "nothing there is not an error";

  // Listing straight after the removal must give an empty list and no error, although the
  // directory was deleted. "big" must read as null too, so its cached copy may not outlive the
  // removal.
  ValueList keys = store().call("listKeys");
  EXPECT_TRUE(keys[0].is_null());
  EXPECT_EQ(keys[1], Value::array());
  EXPECT_TRUE(store().valueOf("big").is_null());

  EXPECT_TRUE(store().write(Value::array({pair("b", "2")})).is_null());
  // Only "b" may be there. An old key turning up again would mean that the removal had not reached
  // the manifest held in memory.
  EXPECT_EQ(Value::parse(readText(store().manifestPath())), Value::parse(R"({"b":"2"})"));
}

// removeAll failing part-way: what is still on disk stays in the store, and the
// failure is reported.
struct FailedRemoveAllCase {
  const char* name;
  bool manifestRefused;  // else the large value's file is refused
  std::vector<std::string> keysAfterNextWrite;
};

class FailedRemoveAllTest : public StoreTest, public ::testing::WithParamInterface<FailedRemoveAllCase> {};

TEST_P(FailedRemoveAllTest, ReportsTheFailureAndKeepsWhatTheManifestOnDiskStillNames) {
  const FailedRemoveAllCase& failure = GetParam();
  const std::string big = repeat(1500, "q");
  store().write(Value::array({pair("a", "1"), pair("big", big)}));
  {
    // The refusal lasts as long as this object, so the block ends before the steps that expect
    // removals to work again.
    FailingRemoval refused(failure.manifestRefused ? store().manifestPath() : valueFile(store(), "big"), EACCES);
    ValueList result = store().call("removeAll");
    ASSERT_EQ(result.size(), 1u);
    ASSERT_TRUE(result[0].is_object()) << "a failed removal is reported, got " << result[0].dump();
    EXPECT_THAT(result[0]["message"].get<std::string>(), ::testing::StartsWith("Failed to delete storage directory."));
    // Makes sure that the refused path was really tried. Without this, an error from some other
    // cause could pass for the intended one.
    EXPECT_GE(refused.refusals(), 1);
  }
  if (failure.manifestRefused) {
    EXPECT_EQ(store().valueOf("big"), big);
  }

  // Writing one more key makes the store save its manifest, which reveals what it still held after
  // the failure. With the manifest refused, "a" and "big" are saved along with "c"; with the value
  // file refused, only "c" is.
  EXPECT_TRUE(store().write(Value::array({pair("c", "3")})).is_null());
  const Manifest manifest = diskManifest(store());
  std::vector<std::string> onDisk;
  for (const auto& [key, member] : manifest.members()) onDisk.push_back(key);
  EXPECT_THAT(onDisk, ::testing::UnorderedElementsAreArray(failure.keysAfterNextWrite));

  EXPECT_EQ(store().call("removeAll"), ValueList{nullptr}) << "once nothing is in the way";
  EXPECT_FALSE(stdfs::exists(store().dataDirectory()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRemoveAllTest,
    ::testing::Values(FailedRemoveAllCase{"ManifestStays", true, {"a", "big", "c"}},
                      // the index is gone, so the left-over value file names nothing
                      FailedRemoveAllCase{"ValueFileStays", false, {"c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, SetupFailureAnswersEveryOperationInItsShape) {
  // A file where the data directory's parent should be.
  const stdfs::path bundleDirectory = store().dataDirectory().parent_path();
  // A regular file now has the name of the parent directory, so the data directory cannot be
  // created below it.
  writeText(bundleDirectory, "in the way");

  // The record is taken from a real read and reused, so the checks below compare only the shape.
  // The batch operations wrap it in a list, reading adds null as its second argument, and listKeys
  // passes the bare record followed by null.
  const Value expected = Value::array({store().read(Value::array({"a"}))[0][0]});
  EXPECT_THAT(expected[0]["message"].get<std::string>(),
              ::testing::StartsWith("Failed to create storage directory."));
  EXPECT_EQ(store().read(Value::array({"a"})), (ValueList{expected, nullptr}));
  EXPECT_EQ(store().call("writeEntries", {Value::array({pair("a", "1")})}), ValueList{expected});
  EXPECT_EQ(store().call("mergeEntries", {Value::array({pair("a", "1")})}), ValueList{expected});
  EXPECT_EQ(store().call("removeEntries", {Value::array({"a"})}), ValueList{expected});
  EXPECT_EQ(store().call("listKeys"), (ValueList{expected[0], nullptr}));

  stdfs::remove(bundleDirectory);
  EXPECT_TRUE(store().write(Value::array({pair("a", "1")})).is_null()) << "the next operation tries again";
}

TEST_F(KeyValueStoreTest, UnreadableManifestFailsUntilReadableAndKeepsTheFile) {
  store().write(Value::array({pair("a", "1")}));
  // Needed so that the next operation loads the manifest again; otherwise the store would answer
  // from memory and never meet the directory put in the file's place.
  store().invalidate();
  const std::string saved = readText(store().manifestPath());
  stdfs::remove(store().manifestPath());
  stdfs::create_directory(store().manifestPath());  // reading a directory fails

  LogCapture log;
  ValueList listed = store().call("listKeys");
  ASSERT_TRUE(listed[0].is_object());
  EXPECT_THAT(listed[0]["message"].get<std::string>(), ::testing::StartsWith("Failed to read storage file."));
  EXPECT_EQ(listed[0]["key"], "manifest.json");
  EXPECT_TRUE(listed[1].is_null());
  EXPECT_EQ(log.count(LogLevel::Error, "Could not open the existing manifest, perhaps data protection is enabled?"),
            1u);
  // Writing has to fail as well. Starting from an empty manifest here would later replace the
  // user's file with one holding only "b".
  ValueList written = store().call("writeEntries", {Value::array({pair("b", "2")})});
  EXPECT_EQ(written[0][0]["key"], "manifest.json");

  stdfs::remove(store().manifestPath());
  writeText(store().manifestPath(), saved);
  // No invalidation comes before this read: after a failed load the store tries again by itself on
  // the next operation.
  EXPECT_EQ(store().valueOf("a"), "1");
}

TEST_F(KeyValueStoreTest, ManifestInAnotherEncodingIsReportedWithTheEncodingNumber) {
  store().write(Value::array({pair("a", "1")}));
  store().invalidate();
  // Byte E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is not valid
  // UTF-8.
  writeText(store().manifestPath(), "{\"a\":\"caf\xE9\"}");  // Latin-1

  ValueList listed = store().call("listKeys");
  ASSERT_TRUE(listed[0].is_object());
  EXPECT_EQ(listed[0]["message"], "Incorrect encoding of storage file: 5");
  EXPECT_EQ(listed[0]["key"], "manifest.json");
}

TEST_F(KeyValueStoreTest, ManifestStartingWithAByteOrderMarkStillLoads) {
  store().write(Value::array({pair("a", "1")}));
  store().invalidate();
  // Written by an editor: the mark belongs to the file, the one inside the text to the value.
  writeText(store().manifestPath(), "\xEF\xBB\xBF{\"a\":\"\xEF\xBB\xBFkept\"}");
  EXPECT_EQ(store().valueOf("a"), "\xEF\xBB\xBFkept");
}

TEST_F(KeyValueStoreTest, UnparseableManifestIsMovedAsideAndTheStoreStartsEmpty) {
  store().write(Value::array({pair("a", "1")}));
  store().invalidate();
  const std::string broken = R"({"a":"1", "b": )";
  writeText(store().manifestPath(), broken);

  LogCapture log;
  ValueList listed = store().call("listKeys");
  EXPECT_TRUE(listed[0].is_null()) << "the script application sees no error";
  EXPECT_EQ(listed[1], Value::array());

  std::vector<stdfs::path> aside;
  // The directory is searched by prefix, because the end of the name is not known to the test.
  for (const auto& entry : stdfs::directory_iterator(store().dataDirectory())) {
    if (entry.path().filename().string().starts_with("manifest.json.corrupt-")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readText(aside[0]), broken);
  EXPECT_EQ(log.count(LogLevel::Error, "Failed to parse manifest - creating a new one."), 1u);
  EXPECT_TRUE(log.contains(aside[0].string())) << "the log says where the old manifest went";

  store().write(Value::array({pair("c", "3")}));
  EXPECT_EQ(readText(aside[0]), broken) << "later writes leave it alone";
}

TEST_F(KeyValueStoreTest, VanishedValueFileReadsAsNullAndDropsTheKey) {
  store().write(Value::array({pair("big", repeat(1500, "v")), pair("small", "s")}));
  // With the value still cached, the read would succeed and the missing file would go unnoticed.
  StoreProcessState::shared().cache().clear();
  stdfs::remove(valueFile(store(), "big"));

  ValueList read = store().read(Value::array({"big"}));
  EXPECT_TRUE(read[0].is_null());
  EXPECT_EQ(read[1], Value::parse(R"([["big",null]])"));
  store().write(Value::array({pair("small", "t")}));
  EXPECT_EQ(diskManifest(store()).find("big"), nullptr) << "the removal reaches disk with the next write";
}

TEST_F(KeyValueStoreTest, UnreadableValueFileIsReportedAndKeepsItsKey) {
  store().write(Value::array({pair("big", repeat(1500, "v"))}));
  StoreProcessState::shared().cache().clear();
  const stdfs::path file = valueFile(store(), "big");
  // The file is kept under another name and a directory takes its place. The path still exists but
  // cannot be read, which must be treated differently from a file that has vanished.
  stdfs::rename(file, file.string() + ".saved");
  stdfs::create_directory(file);  // unreadable as a file

  ValueList read = store().read(Value::array({"big"}));
  ASSERT_EQ(read[0].size(), 1u);
  EXPECT_THAT(read[0][0]["message"].get<std::string>(), ::testing::StartsWith("Failed to read storage file."));
  EXPECT_EQ(read[0][0]["key"], "big");
  // This write saves the manifest. Had the failed read dropped "big", the loss would now be on
  // disk and the last check would fail.
  store().write(Value::array({pair("other", "o")}));

  stdfs::remove(file);
  stdfs::rename(file.string() + ".saved", file);
  EXPECT_EQ(store().valueOf("big"), repeat(1500, "v")) << "a passing read failure must not lose the value";
}

TEST_F(KeyValueStoreTest, FailedValueWriteLeavesTheOldValue) {
  store().write(Value::array({pair("k", "old")}));
  stdfs::create_directory(valueFile(store(), "k"));  // the value file cannot be replaced

  Value errors = store().write(Value::array({pair("k", repeat(1100, "n")), pair("m", "ok")}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0]["message"].get<std::string>(), ::testing::StartsWith("Failed to write value."));
  EXPECT_EQ(errors[0]["key"], "k");
  // The old value was inline. The manifest entry may change only once the new value file is in
  // place, so the failed write leaves it readable.
  EXPECT_EQ(store().valueOf("k"), "old");
  EXPECT_EQ(store().valueOf("m"), "ok");
}

TEST_F(KeyValueStoreTest, FailedManifestWriteIsReportedAndKeepsOldValueFiles) {
  store().write(Value::array({pair("big", repeat(1500, "v"))}));
  // A directory in the manifest's place cannot be renamed over.
  stdfs::remove(store().manifestPath());
  stdfs::create_directory(store().manifestPath());
  // The child keeps the directory from being empty, so it cannot be replaced or removed as an
  // empty one could.
  stdfs::create_directory(store().manifestPath() / "child");

  // The new value fits inline, which would make the old file obsolete. It may be deleted only
  // after the new manifest is saved; otherwise a manifest naming it could outlive it.
  Value errors = store().write(Value::array({pair("big", "now small")}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0]["message"].get<std::string>(), ::testing::StartsWith("Failed to write manifest file."));
  EXPECT_TRUE(stdfs::exists(valueFile(store(), "big"))) << "the manifest on disk still names it";
}

// ---- Cache, backup exclusion

TEST_F(KeyValueStoreTest, MemoryWarningEmptiesTheCacheOfFileValues) {
  store().write(Value::array({pair("big", repeat(1500, "c")), pair("small", "s")}));
  ValueCache& cache = StoreProcessState::shared().cache();
  // Only the value kept in a file is cached, at a cost of 1500 for its 1500 characters. "small" is
  // already in the manifest and adds nothing.
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.totalCost(), 1500u);

  environment_.notificationCenter().post(kUIApplicationDidReceiveMemoryWarningNotification);
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(store().valueOf("big"), repeat(1500, "c")) << "read again from its file";
  EXPECT_EQ(cache.count(), 1u);
}

TEST_F(KeyValueStoreTest, CachedValueIsServedWithoutTouchingTheFile) {
  store().write(Value::array({pair("big", repeat(1500, "c"))}));
  // The store does not look for outside changes while a value is cached, so this text must not
  // show up in the read.
  writeText(valueFile(store(), "big"), "changed behind our back");
  EXPECT_EQ(store().valueOf("big"), repeat(1500, "c"));
}

// An absent setting is kept apart from false, because the two lead to opposite results: absent
// excludes the directory from backup, just as true does.
struct BackupCase {
  const char* name;
  std::optional<Value> setting;
  bool excluded;
};

class BackupExclusionTest : public StoreTest, public ::testing::WithParamInterface<BackupCase> {
 protected:
  // Static because it runs before the StoreTest base is constructed. GetParam() is static too, so
  // it can already be used here.
  static TestEnvironment::Options options() {
    TestEnvironment::Options options;
    if (GetParam().setting) options.info["KeyValueStoreExcludeFromBackup"] = *GetParam().setting;
    return options;
  }
  BackupExclusionTest() : StoreTest(options()) {}
};

TEST_P(BackupExclusionTest, AppliesTheInfoPlistSettingToTheDataDirectory) {
  // Listing keys is enough to create the directory and apply the setting; no write is needed
  // first.
  store().call("listKeys");
  auto excluded = fs::isExcludedFromBackup(store().dataDirectory());
  ASSERT_TRUE(excluded.has_value());
  EXPECT_EQ(*excluded, GetParam().excluded);

  // The exclusion is a property of the directory itself and disappears with it, so it has to be
  // set again whenever the directory is made anew.
  store().call("removeAll");
  store().write(Value::array({pair("k", "v")}));
  excluded = fs::isExcludedFromBackup(store().dataDirectory());
  ASSERT_TRUE(excluded.has_value());
  EXPECT_EQ(*excluded, GetParam().excluded) << "also for the directory made again after removeAll";
}

INSTANTIATE_TEST_SUITE_P(Settings, BackupExclusionTest,
                         ::testing::Values(BackupCase{"Absent", std::nullopt, true},
                                           BackupCase{"True", Value(true), true},
                                           BackupCase{"False", Value(false), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::storage::testing
