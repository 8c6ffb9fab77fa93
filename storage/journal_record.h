#pragma once
// One record of the store's write-ahead journal: the whole manifest text after a
// batch and the text of every value file the batch wrote. The manifest is carried
// whole so that a replay never depends on a manifest file written without a flush.
//
// Framing: magic, payload length and a CRC-32C of the payload, each 32 bits little
// endian, then the payload. A record cut short or failing its checksum ends the
// journal: it was never acknowledged.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zol::storage {

struct JournalRecord {
  std::string manifest;                                   // manifest.json's text
  std::vector<std::pair<std::string, std::string>> files;  // key, value file text
};

// Appends the framed record to `out`.
void appendJournalRecord(std::string& out, std::string_view manifest,
                         const std::vector<std::pair<const std::string*, const std::string*>>& files);

// The whole records at the start of `bytes`; `validBytes` is where the last one ends.
std::vector<JournalRecord> readJournalRecords(std::string_view bytes, std::size_t& validBytes);

}  // namespace zol::storage
