#pragma once
// Movies: the facts a picker reports about a movie file and the MPEG-4 export with
// the pass-through preset. Backed by FFmpeg (libavformat). Thread-safe; each call
// works on its own files and blocks until done.

#include <filesystem>

#include "platform/expected.h"

namespace zol::video {

struct MovieInfo {
  // Natural size of the first video track; 0 x 0 when there is none.
  int width = 0;
  int height = 0;
  double durationSeconds = 0;
};

// Errors: domain "video".
Expected<MovieInfo> readMovieInfo(const std::filesystem::path& file);

// Copies every track that MPEG-4 can hold into `target` without re-encoding, with the
// index ahead of the media data so a player can start before the download ends. An
// existing `target` is replaced; on failure no partial file is left there.
Expected<void> exportMpeg4Passthrough(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace zol::video
