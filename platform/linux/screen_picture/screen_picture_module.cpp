// The module's table: its canvas and PNG writer, which bind to themselves because the
// module's symbols are hidden.
#include "platform/linux/screen_picture/screen_picture_module.h"

#include <type_traits>

#include "platform/linux/screen_picture/cairo_canvas.h"
#include "platform/linux/screen_picture/png_file_writer.h"

extern "C" __attribute__((visibility("default"))) const zol::ScreenPictureModule* zol_screen_picture_module() {
  static_assert(std::is_same_v<decltype(zol_screen_picture_module), zol::ScreenPictureModuleEntry>);
  static const zol::ScreenPictureModule module{
      &zol::picture::createCairoCanvas,
      &zol::picture::writePNGFile,
  };
  return &module;
}
