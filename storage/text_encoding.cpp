#include "storage/text_encoding.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zol::storage {

namespace {

// Values are mostly ASCII and often megabytes long: both functions look at eight bytes
// at a time (GCC does not vectorise the byte loops at the optimisation level we build with).
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t loadWord(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Each sets bit 7 of every byte of `word` that is of its kind: a shift left by fewer
// than eight bits brings only a byte's own lower bits under its bit 7.
std::uint64_t continuationBytes(std::uint64_t word) { return word & ~(word << 1) & kHighBits; }  // 10xxxxxx
std::uint64_t fourByteLeads(std::uint64_t word) {                                              // 11110xxx and up
  return word & (word << 1) & (word << 2) & (word << 3) & kHighBits;
}

std::size_t unitsOfByte(unsigned char byte) {
  return static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  std::size_t units = 0;
  for (; end - p >= 8; p += 8) {
    const std::uint64_t word = loadWord(p);
    if ((word & kHighBits) == 0) {
      units += 8;
      continue;
    }
    units += 8 - static_cast<std::size_t>(std::popcount(continuationBytes(word))) +
             static_cast<std::size_t>(std::popcount(fourByteLeads(word)));
  }
  for (; p < end; ++p) units += unitsOfByte(*p);
  return units;
}

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (end - p >= 8 && (loadWord(p) & kHighBits) == 0) {
      p += 8;
      continue;
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int length;
    std::uint32_t codePoint;
    std::uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

}  // namespace zol::storage
