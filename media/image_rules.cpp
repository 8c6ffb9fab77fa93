/*
 * Pure answers from a few bytes or numbers, with no state behind them: a type told from the first
 * byte, a fit that only shrinks, and a test for re-encoding.
 */
#include "media/image_rules.h"

#include <cmath>

namespace zol::media {

std::string imageFileType(std::string_view bytes) {
  if (!bytes.empty() && static_cast<unsigned char>(bytes.front()) == 0x47) return "gif";
  if (!bytes.empty() && static_cast<unsigned char>(bytes.front()) == 0x89) return "png";
  return "jpg";
}

std::optional<PixelSize> fittedSize(PixelSize image, double maxWidth, double maxHeight) {
  // A negative maximum would give a negative size; it asks for no bound, like 0.
  if (!(maxWidth > 0) || !(maxHeight > 0)) return std::nullopt;
  if (image.width <= maxWidth && image.height <= maxHeight) return std::nullopt;
  double width = image.width;
  double height = image.height;
  // The second step starts from the first one's result: 4000x3000 into 1000x500 becomes 1000x750,
  // then 666.67x500, and is cut to 666x500.
  if (width > maxWidth) {
    height = height * maxWidth / width;
    width = maxWidth;
  }
  if (height > maxHeight) {
    width = width * maxHeight / height;
    height = maxHeight;
  }
  return PixelSize{static_cast<int>(std::trunc(width)), static_cast<int>(std::trunc(height))};
}

bool needsReencoding(bool redrawn, double quality) { return redrawn || (quality >= 0 && quality < 1); }

}  // namespace zol::media
