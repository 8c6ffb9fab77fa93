#pragma once
// PNG encoding of a RasterImage into an open file with libpng, tuned for screens:
// fast zlib settings suit large flat areas (cairo's own writer always takes zlib's
// slower default level).

#include <cstdio>

#include "platform/expected.h"
#include "platform/raster_image.h"

namespace zol::picture {

// Writes `image` as an 8-bit RGBA PNG to `file` (left open). Errors are domain "snapshot".
Expected<void> writePNGFile(const RasterImage& image, std::FILE* file);

}  // namespace zol::picture
