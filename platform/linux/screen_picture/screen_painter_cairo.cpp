// ScreenPainter on cairo: the view tree walked in window order, each view at its
// presented frame, alpha and transform, clipped where it clips; then the system's
// status bar and home indicator.

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/screen_picture/png_file_writer.h"
#include "platform/linux/screen_picture/system_chrome_painter.h"
#include "platform/linux/screen_picture/system_palette.h"
#include "platform/linux/screen_picture/system_view_painter.h"
#include "platform/screen_picture.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

using picture::PaintContext;

// Leaves cr in the view's own coordinates, with the origin at its top left corner. Calls made
// later act on points first: a point moves to the centre, is transformed, moves back, then shifts
// by the frame's origin. With a half turn on a 100 x 40 frame at (10, 20), local (0, 0) goes to
// (-50, -20), (50, 20), (100, 40) and ends at (110, 60). The caller must save and restore cr
// around it.
void applyPresentation(cairo_t* cr, const PresentationState& state) {
  const Rect& frame = state.frame;
  cairo_translate(cr, frame.minX(), frame.minY());
  if (state.transform.isIdentity()) return;
  // UIKit turns a view about its centre.
  double cx = frame.size.width / 2, cy = frame.size.height / 2;
  const Transform& t = state.transform;
  cairo_matrix_t matrix;
  // cairo takes xx, yx, xy, yy, x0, y0, so this order gives x' = a*x + c*y + tx and y' = b*x + d*y
  // + ty. Swapping b and c would turn rotations the other way.
  cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_translate(cr, cx, cy);
  cairo_transform(cr, &matrix);
  cairo_translate(cr, -cx, -cy);
}

void drawContentImage(cairo_t* cr, const RasterImage& image, Size size) {
  if (image.empty() || size.width <= 0 || size.height <= 0) return;
  // The surface borrows the image's pixels instead of copying them, so it must be destroyed while
  // the image still lives. The const_cast is there for cairo's signature; the surface serves as a
  // source and is not drawn on.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
      image.width, image.height, image.width * 4);
  cairo_save(cr);
  // The clip is set in points, before the scale below changes the unit to image pixels. Without it
  // the padded source would cover everything around the view too.
  cairo_rectangle(cr, 0, 0, size.width, size.height);
  cairo_clip(cr);
  // One source pixel becomes this many points: a 200 x 100 image in a 100 x 50 view is scaled by
  // 0.5 both ways. Each axis has its own factor, so the image fills the view even if its
  // proportions differ.
  cairo_scale(cr, size.width / image.width, size.height / image.height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Stretching must not blend the picture's edges with nothing.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

// Borrows the cairo context and the options for one walk, so both must outlive it.
class TreePainter {
 public:
  TreePainter(cairo_t* cr, const ScreenPictureOptions& options, PaintContext context)
      : cr_(cr), options_(options), context_(context) {}

  // Paints back to front: background, the view's own content, then subviews in order, so later
  // siblings cover earlier ones. The outer save and restore confine the transform, clip and scroll
  // shift to this subtree.
  void paintView(const UIView& view) {
    PresentationState state = view.presentation();
    // A hidden or nearly clear view takes its whole subtree with it: at alpha 0.01 nothing below
    // it is drawn, at 0.02 it is.
    if (view.isHidden() || state.alpha <= 0.01) return;
    cairo_save(cr_);
    applyPresentation(cr_, state);
    Size size = state.frame.size;
    bool grouped = state.alpha < 0.999;
    // The subtree is drawn opaque into a group and faded once at the end. Fading each view by
    // itself would let a parent's background show through its overlapping children.
    if (grouped) cairo_push_group(cr_);
    auto* scrollView = dynamic_cast<const UIScrollView*>(&view);
    // Scroll views clip, as UIKit's do by default.
    if (view.clipsToBounds() || scrollView) {
      picture::roundedRectPath(cr_, Rect{{0, 0}, size}, view.cornerRadius());
      cairo_clip(cr_);
    }
    if (const auto& color = view.backgroundColor(); color && color->alpha > 0) {
      picture::fillRoundedRect(cr_, Rect{{0, 0}, size}, view.cornerRadius(), *color);
    }
    // A picture supplied for this view replaces what UIKit would draw there. A null entry falls
    // back to the system drawing, while an empty image leaves just the background.
    if (auto content = options_.viewContents.find(&view); content != options_.viewContents.end() && content->second) {
      drawContentImage(cr_, *content->second, size);
    } else {
      picture::paintSystemView(cr_, view, context_);
    }
    // Shifted after the background and clip are done, so these stay put while the subviews scroll.
    // At offset (0, 50) a subview at y 60 appears at y 10.
    if (scrollView) cairo_translate(cr_, -scrollView->contentOffset().x, -scrollView->contentOffset().y);
    for (const auto& subview : view.subviews()) paintView(*subview);
    if (grouped) {
      // Popping the group also undoes the clip and scroll shift made inside it, so the faded
      // result lands in the coordinates that held when the group was pushed.
      cairo_pop_group_to_source(cr_);
      cairo_paint_with_alpha(cr_, state.alpha);
    }
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  const ScreenPictureOptions& options_;
  PaintContext context_;
};

Unexpected<Error> pictureError(std::string message) { return unexpected(Error::make("snapshot", 1, std::move(message))); }

class CairoScreenPainter final : public ScreenPainter {
 public:
  Expected<RasterImage> paint(const UIWindow& window, const ScreenPictureOptions& options) override {
    Size points = window.bounds().size;
    double scale = options.scale > 0 ? options.scale : 1;
    RasterImage image;
    // Rounds to the nearest pixel, halves away from zero: 375 points at scale 2 give 750 pixels,
    // at scale 0.5 they give 188.
    image.width = static_cast<int>(std::lround(points.width * scale));
    image.height = static_cast<int>(std::lround(points.height * scale));
    if (image.empty()) return pictureError("the window has no size");
    // The cast makes the product a size_t, since width times height could overflow an int. Cairo
    // draws straight into this buffer, which must not be resized while the surface exists.
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width, image.height,
        image.width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);

    PaintContext context{window.userInterfaceStyle()};
    // Behind every view lies the system background of the window's appearance.
    picture::setColor(cr, picture::SystemPalette::forStyle(context.style).background);
    cairo_paint(cr);
    // The window itself sits at the screen's origin whatever its frame says.
    cairo_save(cr);
    cairo_translate(cr, -window.frame().minX(), -window.frame().minY());
    TreePainter(cr, options, context).paintView(window);
    cairo_restore(cr);
    picture::paintSystemChrome(cr, window);

    // A cairo context keeps its first error and ignores later drawing, so one check at the end
    // covers all the calls on it. The status has to be read before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Flushing completes pending drawing into image.pixels. The surface is then released before
    // the image, whose memory it points into, leaves this function.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return pictureError(std::string("drawing failed: ") + cairo_status_to_string(status));
    return image;
  }

  // Writes to a new file in the same directory and renames it over the target, so a failure leaves
  // an existing picture at `path` as it was. The failure paths after creation remove the temporary
  // file.
  Expected<ScreenPictureSize> writePNG(const UIWindow& window, const ScreenPictureOptions& options,
                                       const std::filesystem::path& path) override {
    auto image = paint(window, options);
    if (!image) return unexpected(image.error());
    std::string temporary;
    int fd = createBeside(path, temporary);
    if (fd < 0) return pictureError("cannot write " + path.string() + ": " + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
      // Saved at once, because close and unlink may overwrite errno. A failed fdopen leaves the
      // descriptor ours to close; after success fclose closes it.
      int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return pictureError("cannot write " + path.string() + ": " + std::strerror(error));
    }
    auto encoded = picture::writePNGFile(*image, file);
    // Flush and close run even when encoding failed, so the descriptor is released either way.
    // Buffered data may reach the disk this late, so a full disk can first show up here.
    bool flushed = std::fflush(file) == 0;
    int writeError = errno;
    bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
      ::unlink(temporary.c_str());
      std::string reason = !encoded ? encoded.error().message : std::strerror(writeError);
      return pictureError("cannot write " + path.string() + ": " + reason);
    }
    // Being in one directory keeps both names on one file system, where rename replaces the target
    // in a single step.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      int error = errno;
      ::unlink(temporary.c_str());
      return pictureError("cannot write " + path.string() + ": " + std::strerror(error));
    }
    return ScreenPictureSize{image->width, image->height};
  }

 private:
  // A new file named after `path` in its directory, with the permissions the umask
  // gives any new file (mkstemp's would be owner-only); -1 with errno on failure.
  static int createBeside(const std::filesystem::path& path, std::string& name) {
    // Only a name already taken is worth another try; other errors return at once. After 100
    // collisions errno is still EEXIST for the caller's message.
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007) + "-" +
             std::to_string(attempt);
      // O_EXCL makes open fail on an existing name instead of reusing another writer's file.
      // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
  }
};

}  // namespace

std::unique_ptr<ScreenPainter> ScreenPainter::create() { return std::make_unique<CairoScreenPainter>(); }

}  // namespace zol
