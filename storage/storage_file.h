#pragma once
// Reading one of the store's files (the manifest or a value file) as UTF-8 text.
// Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace zol::storage {

// Encoding numbers as Foundation gives them (NSStringEncoding).
inline constexpr long kUtf8Encoding = 4;
inline constexpr long kIsoLatin1Encoding = 5;
inline constexpr long kUtf16Encoding = 10;

struct FileRead {
  std::optional<std::string> text;  // none: missing or unreadable
  Value error;                      // null, or the error record (with "key": `key`)
};

// A missing file gives neither text nor error. A read error gives "Failed to read
// storage file."; text that is not UTF-8 gives "Incorrect encoding of storage file: "
// with the detected encoding's number. The text is the file's bytes as they are: a
// leading U+FEFF is kept.
FileRead readStorageFile(const std::filesystem::path& path, std::string_view key);

// The encoding the bytes appear to be in (one of the numbers above).
long detectEncoding(std::string_view bytes);

}  // namespace zol::storage
