/*
 * Encodes a picture as PNG row by row, converting each row of premultiplied pixels into one reused
 * buffer of plain RGBA bytes. The public function owns the libpng structures and the buffer, while
 * the inner encoder only uses them, so both success and failure end in the same cleanup.
 */
#include "platform/linux/screen_picture/png_file_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace zol::picture {
namespace {

// Premultiplied native ARGB to straight RGBA bytes.
void toRGBA(const std::uint32_t* pixels, int width, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    std::uint32_t p = pixels[x];
    unsigned a = p >> 24;
    unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    // Undoes the premultiplication, rounding to nearest: red 64 at alpha 128 gives (64 * 255 + 64)
    // / 128 = 128. Alpha 0 would divide by zero, and alpha 255 needs no change.
    if (a != 0 && a != 255) {
      r = (r * 255 + a / 2) / a;
      g = (g * 255 + a / 2) / a;
      b = (b * 255 + a / 2) / a;
    }
    out[0] = static_cast<unsigned char>(r);
    out[1] = static_cast<unsigned char>(g);
    out[2] = static_cast<unsigned char>(b);
    out[3] = static_cast<unsigned char>(a);
    out += 4;
  }
}

// libpng reports failures by longjmp: nothing with a destructor lives in here.
bool encode(png_structp png, png_infop info, const RasterImage& image, std::FILE* file, unsigned char* row) {
  // Returns 0 when first set and non-zero when libpng jumps back here, so it must come before the
  // calls that can fail.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Screens are mostly flat runs: the SUB filter with run-length zlib is fast and small.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    toRGBA(&image.pixels[static_cast<std::size_t>(y) * image.width], image.width, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

Expected<void> writePNGFile(const RasterImage& image, std::FILE* file) {
  if (image.empty()) return unexpected(Error::make("snapshot", 1, "an empty picture"));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return unexpected(Error::make("snapshot", 1, "cannot start the PNG encoder"));
  png_infop info = png_create_info_struct(png);
  // Allocated outside encode() so that a jump out of libpng cannot skip its destructor.
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 4);
  bool ok = info && encode(png, info, image, file, row.data());
  // Runs on both outcomes, and info is still null if its creation failed.
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) return unexpected(Error::make("snapshot", 1, "the PNG encoder failed"));
  return {};
}

}  // namespace zol::picture
