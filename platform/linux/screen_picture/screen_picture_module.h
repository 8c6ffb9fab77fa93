#pragma once
// The entry point of the screen-picture module (libzolscreenpicture.so: cairo, Pango,
// libpng and the font stack, which only screen pictures need). The walk over the UIKit
// model stays in the program and draws on the module's canvases; only plain values
// cross, so the module holds no copy of the model.

#include <cstdio>
#include <memory>

#include "platform/expected.h"
#include "platform/picture_canvas.h"
#include "platform/raster_image.h"

namespace zol {

inline constexpr const char* kScreenPictureModuleFile = "libzolscreenpicture.so";
inline constexpr const char* kScreenPictureModuleEntry = "zol_screen_picture_module";

struct ScreenPictureModule {
  // A transparent canvas of width x height device pixels, in points of `scale` pixels.
  Expected<std::unique_ptr<PictureCanvas>> (*createCanvas)(int width, int height, double scale);
  // `image` as an 8-bit RGBA PNG written to `file` (left open). Errors are domain "snapshot".
  Expected<void> (*writePNGFile)(const RasterImage& image, std::FILE* file);
};

using ScreenPictureModuleEntry = const ScreenPictureModule*();

}  // namespace zol
