/*
 * Frames batches of manifest and value texts as checksummed journal records and reads them back.
 * The writer appends the payload behind a blank header, then fills in the length and checksum; the
 * reader walks records from the start and stops at the first that fails a check. Both sides must
 * agree on the field order: manifest, file count, then a key and a value for each file.
 */
#include "storage/journal_record.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace zol::storage {
namespace {

constexpr std::uint32_t kRecordMagic = 0x4A564B5A;  // "ZKVJ"
constexpr std::size_t kHeaderBytes = 12;

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch. Entry 128 shifts down to 1 in seven steps, and the eighth leaves
    // 0x82F63B78.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    table[i] = crc;
  }
  return table;
}
constexpr auto kCrcTable = makeCrcTable();

std::uint32_t crc32cByTable(std::uint32_t crc, std::string_view bytes) {
  for (unsigned char byte : bytes) crc = kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
// A batch of large values is a megabyte: the table takes milliseconds, the
// instruction a tenth of one.
__attribute__((target("sse4.2"))) std::uint32_t crc32cByInstruction(std::uint32_t crc, std::string_view bytes) {
  std::uint64_t wide = crc;
  std::size_t i = 0;
  // Takes eight bytes per step and leaves the rest to the table: 20 bytes make two words and a
  // tail of four. Both ways must give the same checksum, as a journal may be read by either.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, 8);
    wide = _mm_crc32_u64(wide, word);
  }
  return crc32cByTable(static_cast<std::uint32_t>(wide), bytes.substr(i));
}
#endif

std::uint32_t crc32c(std::string_view bytes) {
#if defined(__x86_64__)
  static const bool hasInstruction = __builtin_cpu_supports("sse4.2");
  if (hasInstruction) return ~crc32cByInstruction(0xFFFFFFFFu, bytes);
#endif
  return ~crc32cByTable(0xFFFFFFFFu, bytes);
}

void appendU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

void appendText(std::string& out, std::string_view text) {
  appendU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool u32(std::uint32_t& value) {
    if (bytes_.size() < 4) return false;
    value = 0;
    // Goes from the last byte to the first, since the lowest is stored first: 01 02 00 00 reads as
    // 513.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    bytes_.remove_prefix(4);
    return true;
  }
  bool text(std::string& out) {
    std::uint32_t size = 0;
    // The length is checked before anything is copied, so a damaged one cannot read past the
    // payload.
    if (!u32(size) || bytes_.size() < size) return false;
    out.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

bool parsePayload(std::string_view payload, JournalRecord& record) {
  Reader reader(payload);
  std::uint32_t count = 0;
  if (!reader.text(record.manifest) || !reader.u32(count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto& [key, value] = record.files.emplace_back();
    if (!reader.text(key) || !reader.text(value)) return false;
  }
  // Leftover bytes mean the counts and lengths do not describe this payload, so it is rejected.
  return reader.done();
}

}  // namespace

void appendJournalRecord(std::string& out, std::string_view manifest,
                         const std::vector<std::pair<const std::string*, const std::string*>>& files) {
  const std::size_t start = out.size();
  // The 8 covers the manifest's length and the file count. A manifest of "{}" without files takes
  // 12 + 8 + 2 = 22 bytes.
  std::size_t bytes = kHeaderBytes + 8 + manifest.size();
  for (const auto& [key, value] : files) bytes += 8 + key->size() + value->size();
  out.reserve(start + bytes);  // growing by doubling copied a megabyte record many times
  out.append(kHeaderBytes, '\0');
  appendText(out, manifest);
  appendU32(out, static_cast<std::uint32_t>(files.size()));
  for (const auto& [key, value] : files) {
    appendText(out, *key);
    appendText(out, *value);
  }
  const std::string_view payload = std::string_view(out).substr(start + kHeaderBytes);
  std::string header;
  appendU32(header, kRecordMagic);
  appendU32(header, static_cast<std::uint32_t>(payload.size()));
  appendU32(header, crc32c(payload));
  // Swaps in exactly as many bytes as were set aside, so the payload does not move and earlier
  // records in out stay untouched.
  out.replace(start, kHeaderBytes, header);
}

std::vector<JournalRecord> readJournalRecords(std::string_view bytes, std::size_t& validBytes) {
  std::vector<JournalRecord> records;
  validBytes = 0;
  for (;;) {
    const std::string_view rest = bytes.substr(validBytes);
    Reader header(rest);
    std::uint32_t magic = 0, size = 0, checksum = 0;
    if (!header.u32(magic) || !header.u32(size) || !header.u32(checksum) || magic != kRecordMagic) break;
    // Cannot wrap below zero: the three header reads have already proved that 12 bytes are there.
    if (rest.size() - kHeaderBytes < size) break;
    const std::string_view payload = rest.substr(kHeaderBytes, size);
    if (crc32c(payload) != checksum) break;
    JournalRecord record;
    if (!parsePayload(payload, record)) break;
    records.push_back(std::move(record));
    // Advanced only after every check has passed, so a bad record is left outside validBytes.
    validBytes += kHeaderBytes + size;
  }
  return records;
}

}  // namespace zol::storage
