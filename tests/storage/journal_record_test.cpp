// Journal records: what a torn or damaged tail leaves readable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/journal_record.h"

namespace zol::storage {
namespace {

// Encodes one record through the production writer. The pointers refer to strings in `files`,
// which outlive the call.
std::string record(const std::string& manifest, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::pair<const std::string*, const std::string*>> pointers;
  for (const auto& [key, value] : files) pointers.emplace_back(&key, &value);
  std::string out;
  appendJournalRecord(out, manifest, pointers);
  return out;
}

TEST(JournalRecordTest, ReadsBackManifestsAndFilesInOrder) {
  // The second file has an empty key and an empty value, so lengths of zero must survive the round
  // trip.
  const std::string bytes = record(R"({"a":null})", {{"a", std::string(5000, 'x')}, {"", ""}}) + record("{}", {});
  std::size_t valid = 0;
  const std::vector<JournalRecord> records = readJournalRecords(bytes, valid);
  ASSERT_EQ(records.size(), 2u);
  // With nothing damaged, the valid length covers every byte.
  EXPECT_EQ(valid, bytes.size());
  EXPECT_EQ(records[0].manifest, R"({"a":null})");
  ASSERT_EQ(records[0].files.size(), 2u);
  EXPECT_EQ(records[0].files[0], std::make_pair(std::string("a"), std::string(5000, 'x')));
  EXPECT_EQ(records[0].files[1], std::make_pair(std::string(), std::string()));
  EXPECT_EQ(records[1].manifest, "{}");
  EXPECT_TRUE(records[1].files.empty());
}

// Every cut of the last record and every damaged byte of it leave exactly the
// records before it: it was never acknowledged.
TEST(JournalRecordTest, ATornOrDamagedLastRecordEndsTheJournalBeforeIt) {
  const std::string first = record(R"({"k":"1"})", {});
  const std::string last = record(R"({"k":null})", {{"k", "value text"}});
  // Cut 0 leaves only the first record, and the largest cut lacks one byte, so the last record is
  // never complete.
  for (std::size_t cut = 0; cut < last.size(); ++cut) {
    std::size_t valid = 0;
    const auto records = readJournalRecords(first + last.substr(0, cut), valid);
    ASSERT_EQ(records.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(valid, first.size());
  }
  for (std::size_t at = 0; at < last.size(); ++at) {
    std::string damaged = last;
    // Flipping one bit always changes the byte, whatever its value, so each round really damages
    // the record, be it in a length, a checksum or the content.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    std::size_t valid = 0;
    // An intact record follows the damaged one. Reading must stop at the damage and not pick up
    // again after it, so still only one record comes back.
    const auto records = readJournalRecords(first + damaged + first, valid);
    EXPECT_EQ(records.size(), 1u) << "byte " << at;
    EXPECT_EQ(valid, first.size()) << "byte " << at;
  }
}

}  // namespace
}  // namespace zol::storage
