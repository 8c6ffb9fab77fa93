#pragma once
// File operations with Foundation's semantics (NSFileManager, NSData writes).
// Errors come back as Error with domain "posix" and the errno as code. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch.h"
#include "platform/expected.h"

namespace zol::fs {

// Writes to a temporary file beside `path`, flushes it to disk and renames it into
// place, then flushes the directory so the rename survives a crash: readers see the old
// or the new content, never a torn one. On failure the old file is untouched and no
// temporary file is left behind.
Expected<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
Expected<std::string> readFile(const std::filesystem::path& path);

Expected<void> createDirectories(const std::filesystem::path& path);
// Copies a directory tree; fails with ENOENT when the target's parent is missing.
Expected<void> copyTree(const std::filesystem::path& source, const std::filesystem::path& target);
// Removes a file or a tree; ENOENT when nothing is there.
Expected<void> removeItem(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);
bool exists(const std::filesystem::path& path);
// Wall-clock modification date, or none when the item is missing.
std::optional<std::filesystem::file_time_type> modificationDate(const std::filesystem::path& path);

// NSURLIsExcludedFromBackupKey, kept as the extended attribute "user.zol.exclude-from-backup"
// (with a marker file fallback where the file system has no extended attributes).
Expected<void> setExcludedFromBackup(const std::filesystem::path& path, bool excluded);
Expected<bool> isExcludedFromBackup(const std::filesystem::path& path);

}  // namespace zol::fs
