/*
 * Decodes, scales and encodes pictures with libvips. Decoding keeps the encoded bytes, a lazily
 * read libvips image and the EXIF orientation together; width and height are given as seen
 * upright, although the stored pixels may lie on their side. Redrawing produces new upright pixels
 * in memory, PNG output is turned upright as well, and JPEG output keeps the stored pixels and
 * writes the orientation as a tag.
 */
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/imaging.h"

namespace zol {
namespace {

struct ImageUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

// decode calls this ahead of its first libvips call; the other methods need an Image, which comes
// from decode or from redrawing one.
void ensureStarted() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (VIPS_INIT("zolhost") != 0) vips_error_clear();
    // Decoded tiles are not reused between pictures; keep memory flat.
    vips_cache_set_max(0);
  });
}

// libvips gathers its messages in a shared buffer. It is cleared after copying so that the next
// error does not repeat this text.
Unexpected<Error> imageError(std::string what) {
  std::string detail = vips_error_buffer();
  vips_error_clear();
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  if (!detail.empty()) what += ": " + detail;
  return unexpected(Error::make("image", 1, std::move(what)));
}

// EXIF orientations 5 to 8 involve a quarter turn, which exchanges width and height; 1 to 4 only
// mirror or turn by half.
bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace

// libvips reads lazily from the encoded bytes, so they live as long as the pixels.
struct Image::Pixels {
  // Declared before image because members are destroyed in reverse order: the image must go before
  // the bytes it reads.
  std::shared_ptr<const std::string> bytes;
  VipsImagePtr image;
  int orientation = 1;
  bool decodedFromBytes = false;  // the pixels are those of `bytes`, not a redrawing of them
};

Expected<Image> Image::decode(std::string_view bytes) {
  ensureStarted();
  auto pixels = std::make_shared<Pixels>();
  pixels->bytes = std::make_shared<const std::string>(bytes);
  // Pixels may be read only later, so damaged image data can pass here and fail in redrawn or
  // while encoding.
  VipsImage* image = vips_image_new_from_buffer(pixels->bytes->data(), pixels->bytes->size(), "", nullptr);
  if (!image) return imageError("not an image this system can read");
  pixels->image.reset(image);
  pixels->decodedFromBytes = true;
  int orientation = 1;
  // A missing, unreadable or out-of-range tag leaves the orientation at 1, meaning upright.
  if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) &&
      vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation) == 0 && orientation >= 1 && orientation <= 8) {
    pixels->orientation = orientation;
  }
  return Image(std::move(pixels));
}

// A picture stored as 4000x3000 with orientation 6 reports a width of 3000 and a height of 4000.
int Image::width() const {
  return swapsSides(pixels_->orientation) ? vips_image_get_height(pixels_->image.get())
                                          : vips_image_get_width(pixels_->image.get());
}

int Image::height() const {
  return swapsSides(pixels_->orientation) ? vips_image_get_width(pixels_->image.get())
                                          : vips_image_get_height(pixels_->image.get());
}

int Image::exifOrientation() const { return pixels_->orientation; }

// Stretches the upright picture to exactly the given size; keeping the aspect ratio is up to the
// caller.
Expected<Image> Image::redrawn(int width, int height) const {
  if (width <= 0 || height <= 0) return unexpected(Error::make("image", 2, "cannot draw an image without area"));
  const std::string& bytes = *pixels_->bytes;
  // Takes a reference of its own, so replacing source below leaves this Image's pixels untouched.
  VipsImagePtr source(VIPS_IMAGE(g_object_ref(pixels_->image.get())));
  // JPEG decodes at 1/2, 1/4 or 1/8 of its size for a fraction of the work; use the
  // largest step that still leaves at least the pixels asked for.
  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  // A redrawn Image still carries the original bytes, but its pixels differ from them; decoding
  // those bytes again would discard the earlier redrawing.
  if (pixels_->decodedFromBytes && loader && std::string_view(loader) == "VipsForeignLoadJpegBuffer") {
    bool swapped = swapsSides(pixels_->orientation);
    int rawWidth = vips_image_get_width(source.get());
    int rawHeight = vips_image_get_height(source.get());
    // The requested size is upright while the raw size is as stored, so the sides are exchanged
    // before comparing.
    int wantedWidth = swapped ? height : width;
    int wantedHeight = swapped ? width : height;
    int shrink = 1;
    // For raw 4000x3000 and a wanted 900x675, step 8 gives only 500x375, but step 4 gives 1000x750
    // and is taken.
    for (int step : {8, 4, 2}) {
      if (rawWidth / step >= wantedWidth && rawHeight / step >= wantedHeight) {
        shrink = step;
        break;
      }
    }
    if (shrink > 1) {
      std::string options = "shrink=" + std::to_string(shrink);
      VipsImage* smaller = vips_image_new_from_buffer(bytes.data(), bytes.size(), options.c_str(), nullptr);
      if (!smaller) return imageError("could not draw the image");
      source.reset(smaller);
    }
  }
  VipsImage* rotated = nullptr;
  // Turning comes before the scale factors, which are measured on the upright sides.
  if (vips_autorot(source.get(), &rotated, nullptr) != 0) return imageError("could not draw the image");
  VipsImagePtr upright(rotated);
  // Continuing from 1000x750 to 900x675, both factors are 0.9; they differ when the proportions
  // change.
  double horizontal = static_cast<double>(width) / vips_image_get_width(upright.get());
  double vertical = static_cast<double>(height) / vips_image_get_height(upright.get());
  VipsImage* resized = nullptr;
  if (vips_resize(upright.get(), &resized, horizontal, "vscale", vertical, nullptr) != 0)
    return imageError("could not draw the image at " + std::to_string(width) + "x" + std::to_string(height));
  VipsImagePtr drawn(resized);
  // The factors are fractions and the library rounds, so the exact size is checked rather than
  // assumed.
  if (vips_image_get_width(drawn.get()) != width || vips_image_get_height(drawn.get()) != height) {
    return unexpected(Error::make("image", 3, "could not draw the image at " + std::to_string(width) + "x" +
                                                  std::to_string(height)));
  }
  // Render once into memory: the pipeline reads its source only in sequence.
  VipsImage* rendered = vips_image_copy_memory(drawn.get());
  if (!rendered) return imageError("could not draw the image");
  auto pixels = std::make_shared<Pixels>();
  // redrawn dereferences bytes, so the result must have them too; decodedFromBytes stays false to
  // keep them from being decoded in its place.
  pixels->bytes = pixels_->bytes;
  pixels->image.reset(rendered);
  pixels->orientation = 1;
  return Image(std::move(pixels));
}

Expected<std::string> Image::jpegData(double quality) const {
  // Maps 0 to 1 onto 1 to 100: 0.85 becomes 85, values above 1 become 100, and 0, NaN or an
  // infinity becomes 1.
  int q = static_cast<int>(std::lround(std::clamp(std::isfinite(quality) ? quality : 0.0, 0.0, 1.0) * 100));
  q = std::max(q, 1);
  VipsImage* source = pixels_->image.get();
  VipsImagePtr copy;
  if (pixels_->orientation != 1) {
    // The tag travels in the EXIF block libvips writes from this field.
    VipsImage* tagged = nullptr;
    if (vips_copy(source, &tagged, nullptr) != 0) return imageError("could not encode JPEG");
    // The tag is set on a copy because the source image belongs to this Image and may be in use
    // elsewhere.
    copy.reset(tagged);
    vips_image_set_int(tagged, VIPS_META_ORIENTATION, pixels_->orientation);
    source = tagged;
  }
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_jpegsave_buffer(source, &buffer, &length, "Q", q, nullptr) != 0) return imageError("could not encode JPEG");
  std::string data(static_cast<const char*>(buffer), length);
  // libvips allocated the buffer with GLib, so it is released with g_free once its content has
  // been copied.
  g_free(buffer);
  return data;
}

Expected<std::string> Image::pngData() const {
  VipsImage* rotated = nullptr;
  // The pixels themselves are turned, so the PNG looks right in viewers that ignore orientation
  // tags.
  if (vips_autorot(pixels_->image.get(), &rotated, nullptr) != 0) return imageError("could not encode PNG");
  VipsImagePtr upright(rotated);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_pngsave_buffer(upright.get(), &buffer, &length, nullptr) != 0) return imageError("could not encode PNG");
  std::string data(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return data;
}

}  // namespace zol
