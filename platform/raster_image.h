#pragma once
// A picture in memory: rows of 32-bit pixels, each 0xAARRGGBB with premultiplied
// alpha in native byte order (cairo's ARGB32 layout), packed without row padding.

#include <cstdint>
#include <vector>

namespace zol {

struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row by row from the top

  bool empty() const { return width <= 0 || height <= 0; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace zol
