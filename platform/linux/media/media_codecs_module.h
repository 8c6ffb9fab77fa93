#pragma once
// The entry point of the media codecs module (libzolmediacodecs.so: libvips and FFmpeg,
// over a hundred libraries that only picking media needs). The module defines Image
// and the video functions; the program's own definitions forward to this table.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/imaging.h"
#include "platform/video.h"

namespace zol {

inline constexpr const char* kMediaCodecsModuleFile = "libzolmediacodecs.so";
inline constexpr const char* kMediaCodecsModuleEntry = "zol_media_codecs";

struct MediaCodecs {
  Expected<Image> (*decode)(std::string_view bytes);
  int (*width)(const Image& image);
  int (*height)(const Image& image);
  int (*exifOrientation)(const Image& image);
  Expected<Image> (*redrawn)(const Image& image, int width, int height);
  Expected<std::string> (*jpegData)(const Image& image, double quality);
  Expected<std::string> (*pngData)(const Image& image);
  Expected<video::MovieInfo> (*readMovieInfo)(const std::filesystem::path& file);
  Expected<void> (*exportMpeg4Passthrough)(const std::filesystem::path& source, const std::filesystem::path& target);
};

using MediaCodecsModuleEntry = const MediaCodecs*();

}  // namespace zol
