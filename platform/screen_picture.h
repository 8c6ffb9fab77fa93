#pragma once
// Pictures of the screen as a person would see it: a UIKit model window drawn at the
// device's screen size and scale, with the status bar and home indicator on top.
// Main thread only (it reads the view tree); every call finishes before it returns.

#include <filesystem>
#include <memory>
#include <unordered_map>

#include "platform/expected.h"
#include "platform/raster_image.h"

namespace zol {

class UIView;
class UIWindow;

struct ScreenPictureOptions {
  // Device pixels per point.
  double scale = 1;
  // Drawn in place of a view's own content, stretched to its bounds (a web page's
  // picture for its web view). The pictures must outlive the call.
  std::unordered_map<const UIView*, const RasterImage*> viewContents;
};

struct ScreenPictureSize {
  int width = 0;
  int height = 0;
};

class ScreenPainter {
 public:
  // The backend chosen at build time: on Linux, cairo and Pango in a module opened with
  // the first painter. Without the module every picture fails, saying where it was
  // looked for.
  static std::unique_ptr<ScreenPainter> create();
  virtual ~ScreenPainter() = default;

  // The window and what it holds, in device pixels.
  virtual Expected<RasterImage> paint(const UIWindow& window, const ScreenPictureOptions& options) = 0;
  // paint() written as a PNG file at `path`, through a temporary file beside it that
  // is renamed into place: no reader ever sees half a picture. Errors (domain
  // "snapshot") name the path.
  virtual Expected<ScreenPictureSize> writePNG(const UIWindow& window, const ScreenPictureOptions& options,
                                               const std::filesystem::path& path) = 0;
};

}  // namespace zol
