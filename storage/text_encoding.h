#pragma once
// UTF-8 helpers for stored values: lengths in UTF-16 code units (the unit the inline
// rule and the cache cost are counted in) and validation of text read from disk.
// Pure functions; thread-safe.

#include <cstddef>
#include <string_view>

namespace zol::storage {

// Length of the UTF-8 text `text` in UTF-16 code units: characters outside the Basic
// Multilingual Plane (four-byte sequences) count two.
std::size_t utf16Length(std::string_view text);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace zol::storage
