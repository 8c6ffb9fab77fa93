// The view tree walked in window order, each view at its presented frame, alpha and
// transform, clipped where it clips; then the system's status bar and home indicator.
// The drawing itself happens on the module's canvas.

#include "platform/linux/screen_picture/canvas_screen_painter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/screen_picture/canvas_drawing.h"
#include "platform/linux/screen_picture/system_chrome_painter.h"
#include "platform/linux/screen_picture/system_palette.h"
#include "platform/linux/screen_picture/system_view_painter.h"
#include "platform/uikit/ui_scroll_view.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

using picture::PaintContext;

// Moves the canvas into the view's own coordinates, with (0, 0) at the frame's top left corner.
// The caller must have saved the canvas, since nothing here undoes the change.
void applyPresentation(PictureCanvas& canvas, const PresentationState& state) {
  const Rect& frame = state.frame;
  canvas.translate(frame.minX(), frame.minY());
  if (state.transform.isIdentity()) return;
  // UIKit turns a view about its centre.
  double cx = frame.size.width / 2, cy = frame.size.height / 2;
  const Transform& t = state.transform;
  // The origin goes to the centre, the transform is applied there, and the origin goes back. For a
  // 100 x 40 view, the point (50, 20) stays in place under a pure rotation or scale.
  canvas.translate(cx, cy);
  canvas.transform(CanvasMatrix{t.a, t.b, t.c, t.d, t.tx, t.ty});
  canvas.translate(-cx, -cy);
}

// Paints a view and its subviews by recursion on one canvas. It keeps references to the canvas and
// the options, so both must outlive it.
class TreePainter {
 public:
  TreePainter(PictureCanvas& canvas, const ScreenPictureOptions& options, PaintContext context)
      : canvas_(canvas), options_(options), context_(context) {}

  // Saves and restores around each view, so a sibling starts from the same canvas state whatever
  // was painted before it. A hidden or almost transparent view takes its whole subtree with it.
  void paintView(const UIView& view) {
    PresentationState state = view.presentation();
    if (view.isHidden() || state.alpha <= 0.01) return;
    canvas_.save();
    applyPresentation(canvas_, state);
    Size size = state.frame.size;
    // Group opacity makes the view and its subviews fade as one picture. Nearly opaque views skip
    // it, which spares a temporary surface.
    bool grouped = state.alpha < 0.999;
    // The group opens before the clip is set and closes before the restore, so that groups and
    // saves nest properly.
    if (grouped) canvas_.beginOpacityGroup();
    auto* scrollView = dynamic_cast<const UIScrollView*>(&view);
    // Scroll views clip, as UIKit's do by default.
    if (view.clipsToBounds() || scrollView) {
      canvas_.clipRoundedRect(picture::canvasRect(Rect{{0, 0}, size}), view.cornerRadius());
    }
    // The background follows the corner radius even when the view does not clip its subviews.
    if (const auto& color = view.backgroundColor(); color && color->alpha > 0) {
      picture::fillRoundedRect(canvas_, Rect{{0, 0}, size}, view.cornerRadius(), *color);
    }
    // A picture supplied for this view replaces the system drawing. An entry that holds no picture
    // counts as none.
    if (auto content = options_.viewContents.find(&view); content != options_.viewContents.end() && content->second) {
      canvas_.drawPixels(*content->second, picture::canvasRect(Rect{{0, 0}, size}));
    } else {
      picture::paintSystemView(canvas_, view, context_);
    }
    // Shifted only after the background and content are drawn, so just the subviews scroll. With a
    // content offset of y 100, a subview at y 120 appears at y 20.
    if (scrollView) canvas_.translate(-scrollView->contentOffset().x, -scrollView->contentOffset().y);
    // Later subviews are painted over earlier ones.
    for (const auto& subview : view.subviews()) paintView(*subview);
    if (grouped) canvas_.endOpacityGroup(state.alpha);
    canvas_.restore();
  }

 private:
  PictureCanvas& canvas_;
  const ScreenPictureOptions& options_;
  PaintContext context_;
};

Unexpected<Error> pictureError(std::string message) { return unexpected(Error::make("snapshot", 1, std::move(message))); }

// Holds either the module or the error from opening it, so a missing module shows up at the first
// picture and not when the painter is made.
class CanvasScreenPainter final : public ScreenPainter {
 public:
  explicit CanvasScreenPainter(Expected<const ScreenPictureModule*> module) : module_(std::move(module)) {}

  Expected<RasterImage> paint(const UIWindow& window, const ScreenPictureOptions& options) override {
    if (!module_) return unexpected(module_.error());
    Size points = window.bounds().size;
    double scale = options.scale > 0 ? options.scale : 1;
    // The canvas is sized in whole pixels: 375 points at scale 2 make 750. A window so small that
    // a side rounds to 0 is refused below.
    int width = static_cast<int>(std::lround(points.width * scale));
    int height = static_cast<int>(std::lround(points.height * scale));
    if (width <= 0 || height <= 0) return pictureError("the window has no size");
    auto canvas = (*module_)->createCanvas(width, height, scale);
    if (!canvas) return unexpected(std::move(canvas).error());
    PictureCanvas& surface = **canvas;

    PaintContext context{window.userInterfaceStyle()};
    // Behind every view lies the system background of the window's appearance.
    surface.fillAll(picture::canvasColor(picture::SystemPalette::forStyle(context.style).background));
    // The window itself sits at the screen's origin whatever its frame says.
    surface.save();
    // paintView moves by the frame's origin, and this cancels it: for a window at (20, 40), -20
    // and +20 leave x at 0.
    surface.translate(-window.frame().minX(), -window.frame().minY());
    TreePainter(surface, options, context).paintView(window);
    surface.restore();
    // Drawn after the restore, in screen coordinates and on top of all the views.
    picture::paintSystemChrome(surface, window);
    return surface.finish();
  }

  // Encodes into a temporary file next to the target and renames it over the target at the end, so
  // a failed write leaves an earlier picture at path untouched. Each failure after the temporary
  // file exists also removes it.
  Expected<ScreenPictureSize> writePNG(const UIWindow& window, const ScreenPictureOptions& options,
                                       const std::filesystem::path& path) override {
    // Painting first means that a drawing error creates no file at all.
    auto image = paint(window, options);
    if (!image) return unexpected(image.error());
    std::string temporary;
    int fd = createBeside(path, temporary);
    if (fd < 0) return pictureError("cannot write " + path.string() + ": " + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
      // Kept aside because close and unlink may overwrite errno.
      int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return pictureError("cannot write " + path.string() + ": " + std::strerror(error));
    }
    // paint() has succeeded, so module_ is known to hold a module here.
    auto encoded = (*module_)->writePNGFile(*image, file);
    bool flushed = std::fflush(file) == 0;
    int writeError = errno;
    // The file is closed even when encoding failed, which also closes the descriptor beneath it.
    bool closed = std::fclose(file) == 0;
    if (!encoded || !flushed || !closed) {
      ::unlink(temporary.c_str());
      std::string reason = !encoded ? encoded.error().message : std::strerror(writeError);
      return pictureError("cannot write " + path.string() + ": " + reason);
    }
    // Both names are in one directory and so on one file system, where rename replaces the target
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
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007) + "-" +
             std::to_string(attempt);
      // O_EXCL refuses a name that already exists, so no other file is overwritten. Only that case
      // leads to another attempt; other errors return at once with errno set.
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
  }

  Expected<const ScreenPictureModule*> module_;
};

}  // namespace

std::unique_ptr<ScreenPainter> makeCanvasScreenPainter(Expected<const ScreenPictureModule*> module) {
  return std::make_unique<CanvasScreenPainter>(std::move(module));
}

}  // namespace zol
