// ScreenPainter on cairo: the view tree walked in window order, each view at its
// presented frame, alpha and transform, clipped where it clips; then the system's
// status bar and home indicator.

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/screen_picture/system_chrome_painter.h"
#include "platform/linux/screen_picture/system_palette.h"
#include "platform/linux/screen_picture/system_view_painter.h"
#include "platform/screen_picture.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

using picture::PaintContext;

void applyPresentation(cairo_t* cr, const PresentationState& state) {
  const Rect& frame = state.frame;
  cairo_translate(cr, frame.minX(), frame.minY());
  if (state.transform.isIdentity()) return;
  // UIKit turns a view about its centre.
  double cx = frame.size.width / 2, cy = frame.size.height / 2;
  const Transform& t = state.transform;
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_translate(cr, cx, cy);
  cairo_transform(cr, &matrix);
  cairo_translate(cr, -cx, -cy);
}

void drawContentImage(cairo_t* cr, const RasterImage& image, Size size) {
  if (image.empty() || size.width <= 0 || size.height <= 0) return;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
      image.width, image.height, image.width * 4);
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, size.width, size.height);
  cairo_clip(cr);
  cairo_scale(cr, size.width / image.width, size.height / image.height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Stretching must not blend the picture's edges with nothing.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

class TreePainter {
 public:
  TreePainter(cairo_t* cr, const ScreenPictureOptions& options, PaintContext context)
      : cr_(cr), options_(options), context_(context) {}

  void paintView(const UIView& view) {
    PresentationState state = view.presentation();
    if (view.isHidden() || state.alpha <= 0.01) return;
    cairo_save(cr_);
    applyPresentation(cr_, state);
    Size size = state.frame.size;
    bool grouped = state.alpha < 0.999;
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
    if (auto content = options_.viewContents.find(&view); content != options_.viewContents.end() && content->second) {
      drawContentImage(cr_, *content->second, size);
    } else {
      picture::paintSystemView(cr_, view, context_);
    }
    if (scrollView) cairo_translate(cr_, -scrollView->contentOffset().x, -scrollView->contentOffset().y);
    for (const auto& subview : view.subviews()) paintView(*subview);
    if (grouped) {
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

struct StreamTarget {
  int fd;
  bool failed = false;
};

cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
  auto* target = static_cast<StreamTarget*>(closure);
  while (length > 0) {
    ssize_t written = ::write(target->fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      target->failed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

class CairoScreenPainter final : public ScreenPainter {
 public:
  Expected<RasterImage> paint(const UIWindow& window, const ScreenPictureOptions& options) override {
    Size points = window.bounds().size;
    double scale = options.scale > 0 ? options.scale : 1;
    RasterImage image;
    image.width = static_cast<int>(std::lround(points.width * scale));
    image.height = static_cast<int>(std::lround(points.height * scale));
    if (image.empty()) return pictureError("the window has no size");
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

    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return pictureError(std::string("drawing failed: ") + cairo_status_to_string(status));
    return image;
  }

  Expected<ScreenPictureSize> writePNG(const UIWindow& window, const ScreenPictureOptions& options,
                                       const std::filesystem::path& path) override {
    auto image = paint(window, options);
    if (!image) return unexpected(image.error());
    std::string temporary = path.string() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return pictureError("cannot write " + path.string() + ": " + std::strerror(errno));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image->pixels.data()), CAIRO_FORMAT_ARGB32, image->width, image->height,
        image->width * 4);
    StreamTarget target{fd};
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, &writeToFd, &target);
    cairo_surface_destroy(surface);
    bool closed = ::close(fd) == 0;
    if (status != CAIRO_STATUS_SUCCESS || target.failed || !closed) {
      ::unlink(temporary.c_str());
      return pictureError("cannot write " + path.string() + ": " + cairo_status_to_string(status));
    }
    // mkstemp's file is owner-only; a picture is as readable as any file the user makes.
    (void)::chmod(temporary.c_str(), 0644 & ~currentUmask());
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      int error = errno;
      ::unlink(temporary.c_str());
      return pictureError("cannot write " + path.string() + ": " + std::strerror(error));
    }
    return ScreenPictureSize{image->width, image->height};
  }

 private:
  static mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
};

}  // namespace

std::unique_ptr<ScreenPainter> ScreenPainter::create() { return std::make_unique<CairoScreenPainter>(); }

}  // namespace zol
