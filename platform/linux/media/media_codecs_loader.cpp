// Image and the video functions for programs: they open the media codecs module on
// first use, so that a run which never picks media does not map libvips and FFmpeg.
#include <mutex>

#include "platform/linux/media/media_codecs_module.h"
#include "platform/linux/module/loadable_module.h"

namespace zol {
namespace {

Expected<const MediaCodecs*> loadCodecs() {
  auto entry = LoadableModule::openEntry<MediaCodecsModuleEntry>(kMediaCodecsModuleFile, kMediaCodecsModuleEntry);
  if (!entry) return unexpected(std::move(entry).error());
  return (*entry)();
}

const Expected<const MediaCodecs*>& codecs() {
  static std::once_flag loaded;
  static Expected<const MediaCodecs*> table = unexpected(Error::make("module", 0, "not loaded"));
  std::call_once(loaded, [] { table = loadCodecs(); });
  return table;
}

Unexpected<Error> unavailable(std::string domain) {
  return unexpected(Error::make(std::move(domain), 1, "no media codecs: " + codecs().error().describe()));
}

// An Image exists only once decode succeeded, so its methods find the module loaded.
const MediaCodecs& loaded() { return **codecs(); }

}  // namespace

Expected<Image> Image::decode(std::string_view bytes) {
  if (!codecs()) return unavailable("image");
  return loaded().decode(bytes);
}

int Image::width() const { return loaded().width(*this); }
int Image::height() const { return loaded().height(*this); }
int Image::exifOrientation() const { return loaded().exifOrientation(*this); }

Expected<Image> Image::redrawn(int width, int height) const { return loaded().redrawn(*this, width, height); }
Expected<std::string> Image::jpegData(double quality) const { return loaded().jpegData(*this, quality); }
Expected<std::string> Image::pngData() const { return loaded().pngData(*this); }

namespace video {

Expected<MovieInfo> readMovieInfo(const std::filesystem::path& file) {
  if (!codecs()) return unavailable("video");
  return (*codecs())->readMovieInfo(file);
}

Expected<void> exportMpeg4Passthrough(const std::filesystem::path& source, const std::filesystem::path& target) {
  if (!codecs()) return unavailable("video");
  return (*codecs())->exportMpeg4Passthrough(source, target);
}

}  // namespace video
}  // namespace zol
