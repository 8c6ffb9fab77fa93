#pragma once
// ScreenPainter over a PictureCanvas: the UIKit model walked in the program, drawn on
// the canvases of the screen-picture module. Main thread only.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/expected.h"
#include "platform/linux/screen_picture/screen_picture_module.h"
#include "platform/screen_picture.h"

namespace zol {

// The module found in the first of `directories` that holds it, which then stays loaded.
// Errors (domain "snapshot") begin "No screen pictures: " and say where it was looked for.
Expected<const ScreenPictureModule*> openScreenPictureModule(const std::vector<std::filesystem::path>& directories);

// A painter on `module`'s canvases; without the module, every picture fails with its error.
std::unique_ptr<ScreenPainter> makeCanvasScreenPainter(Expected<const ScreenPictureModule*> module);

}  // namespace zol
