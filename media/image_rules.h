#pragma once
// The picker's pure image rules: the file type of picked bytes and the size an image
// is redrawn at.

#include <optional>
#include <string>
#include <string_view>

namespace zol::media {

// From the first byte: 0x47 "gif", 0x89 "png", anything else "jpg".
std::string imageFileType(std::string_view bytes);

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size to redraw `image` at to fit maxWidth x maxHeight, keeping its aspect ratio
// and truncating to whole pixels; none when it is kept as it is (a maximum not above
// 0, or the image already fits). Never larger than the image.
std::optional<PixelSize> fittedSize(PixelSize image, double maxWidth, double maxHeight);

// Re-encoding happens for a redrawn image and for a quality in [0, 1).
bool needsReencoding(bool redrawn, double quality);

}  // namespace zol::media
