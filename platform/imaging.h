#pragma once
// Images: decoding what a photo library holds (JPEG, PNG, GIF, HEIF, WebP, TIFF),
// redrawing at an exact size and encoding JPEG or PNG. Backed by libvips.
// An Image is immutable; copies share their pixels, and every method may be called
// from any thread.

#include <memory>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace zol {

class Image {
 public:
  // Errors: domain "image". A GIF gives its first frame.
  static Expected<Image> decode(std::string_view bytes);

  // The size as shown, with the EXIF orientation applied (UIImage.size at scale 1).
  int width() const;
  int height() const;
  // The EXIF orientation the pixels carry (1 to 8; 1 when there is none).
  int exifOrientation() const;

  // The image drawn upright into a bitmap of exactly width x height.
  Expected<Image> redrawn(int width, int height) const;
  // JPEG at `quality` (0 to 1, clamped); the pixels keep their orientation as an EXIF tag.
  Expected<std::string> jpegData(double quality) const;
  // PNG of the upright image.
  Expected<std::string> pngData() const;

  struct Pixels;

 private:
  explicit Image(std::shared_ptr<const Pixels> pixels) : pixels_(std::move(pixels)) {}
  std::shared_ptr<const Pixels> pixels_;
};

}  // namespace zol
