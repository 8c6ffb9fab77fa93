#include "storage/storage_file.h"

#include <cerrno>

#include "platform/foundation/file_system.h"
#include "storage/storage_errors.h"
#include "storage/text_encoding.h"

namespace zol::storage {

long detectEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return kUtf16Encoding;
  if (isValidUtf8(bytes)) return kUtf8Encoding;
  return kIsoLatin1Encoding;  // every byte sequence reads as Latin-1
}

FileRead readStorageFile(const std::filesystem::path& path, std::string_view key) {
  auto bytes = fs::readFile(path);
  if (!bytes) {
    if (bytes.error().domain == "posix" && bytes.error().code == ENOENT) return {};
    return {std::nullopt, errorRecordWithError(kFailedToReadFile, bytes.error(), keyEntry(std::string(key)))};
  }
  // Byte for byte: a value may begin with U+FEFF, and a manifest's JSON reader skips a mark itself.
  std::string text = std::move(bytes).value();
  const long encoding = detectEncoding(text);
  if (encoding != kUtf8Encoding) {
    return {std::nullopt, makeErrorRecord(kIncorrectEncoding, Value(encoding), keyEntry(std::string(key)))};
  }
  return {std::move(text), nullptr};
}

}  // namespace zol::storage
