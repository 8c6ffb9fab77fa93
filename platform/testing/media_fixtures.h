#pragma once
// Photos and movies for media tests and benchmarks, made with the same libraries the
// host reads them with (libvips, FFmpeg). Failures throw std::runtime_error.

#include <cstddef>
#include <filesystem>
#include <string>

namespace zol::testing {

// A colour gradient, so that resampling and re-encoding change bytes.
std::string makeJpeg(int width, int height, int exifOrientation = 1, int quality = 90);
std::string makePng(int width, int height);
std::string makeGif(int width, int height);
// HEIF with HEVC, as a phone's camera writes it.
std::string makeHeif(int width, int height);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// A QuickTime (.mov) or MPEG-4 movie of `seconds` at 10 frames a second, MPEG-4
// part 2 video, every frame a key frame. With `minimumBytes`, frames are repeated
// until the file holds at least that much.
void makeMovie(const std::filesystem::path& file, int width, int height, double seconds,
               std::size_t minimumBytes = 0);

}  // namespace zol::testing
