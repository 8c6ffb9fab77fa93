/*
 * Both functions make one pass over raw bytes and share no state: utf16Length counts lead bytes
 * without checking the sequences, and isValidUtf8 decodes each sequence to check it.
 */
#include "storage/text_encoding.h"

#include <cstdint>

namespace zol::storage {

std::size_t utf16Length(std::string_view text) {
  // Without branches the loop vectorises: a batch of large values measures megabytes.
  std::size_t units = 0;
  for (unsigned char byte : text) {
    // A continuation byte adds 0, a lead byte 1 and a four-byte lead a second 1, so F0 9F 98 80
    // gives 2 + 0 + 0 + 0 = 2, a surrogate pair.
    units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
  }
  return units;
}

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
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
    // Must come before p[i] is read, or a sequence cut short at the end would be read past it.
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is rejected as overlong.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

}  // namespace zol::storage
