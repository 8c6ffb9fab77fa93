#pragma once
// Writing the store's files without flushing them: once a batch's journal record is
// on disk, the value files and the manifest only need to reach the disk by the next
// checkpoint, and a replay rewrites whatever a crash left of them. Thread-safe.

#include <filesystem>
#include <string_view>

#include "platform/expected.h"

namespace zol::storage {

// Replaces `target` with `bytes` by writing aside and renaming.
Expected<void> replaceFileWithoutFlush(const std::filesystem::path& target, std::string_view bytes);

// Writes `bytes` over the file at `path` (created if missing) in place: a rename per
// value file costs more than the rest of a batch together while the disk is busy.
// `touched` tells whether the old contents may be damaged on failure.
Expected<void> overwriteFile(const std::filesystem::path& path, std::string_view bytes, bool& touched);

// Removes files an older version of the store left half-written beside their names.
void removeStagedLeftovers(const std::filesystem::path& directory);

}  // namespace zol::storage
