// The module's table: its own Image and video code, which binds to itself because the
// module's symbols are hidden.
#include <type_traits>

#include "platform/linux/media/media_codecs_module.h"

extern "C" __attribute__((visibility("default"))) const zol::MediaCodecs* zol_media_codecs() {
  // Fails the build if this function no longer matches the type under which it is looked up.
  static_assert(std::is_same_v<decltype(zol_media_codecs), zol::MediaCodecsModuleEntry>);
  using zol::Image;
  // The entries are matched to the fields of MediaCodecs by position. width, height and
  // exifOrientation share one signature, so exchanging them would compile unnoticed.
  static const zol::MediaCodecs codecs{
      [](std::string_view bytes) { return Image::decode(bytes); },
      [](const Image& image) { return image.width(); },
      [](const Image& image) { return image.height(); },
      [](const Image& image) { return image.exifOrientation(); },
      [](const Image& image, int width, int height) { return image.redrawn(width, height); },
      [](const Image& image, double quality) { return image.jpegData(quality); },
      [](const Image& image) { return image.pngData(); },
      [](const std::filesystem::path& file) { return zol::video::readMovieInfo(file); },
      [](const std::filesystem::path& source, const std::filesystem::path& target) {
        return zol::video::exportMpeg4Passthrough(source, target);
      },
  };
  // The table has static storage, so the pointer stays valid for as long as the module is loaded.
  return &codecs;
}
