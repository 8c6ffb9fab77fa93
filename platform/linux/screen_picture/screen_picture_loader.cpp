// ScreenPainter::create for programs: cairo, Pango, libpng and the font stack are opened
// with the first picture, so that a run which never takes one does not map them at start.
#include <mutex>

#include "platform/linux/module/loadable_module.h"
#include "platform/linux/screen_picture/canvas_screen_painter.h"

namespace zol {

Expected<const ScreenPictureModule*> openScreenPictureModule(const std::vector<std::filesystem::path>& directories) {
  auto entry = LoadableModule::openEntry<ScreenPictureModuleEntry>(kScreenPictureModuleFile,
                                                                    kScreenPictureModuleEntry, directories);
  if (!entry) return unexpected(Error::make("snapshot", 1, "No screen pictures: " + entry.error().message));
  return (*entry)();
}

std::unique_ptr<ScreenPainter> ScreenPainter::create() {
  static std::once_flag loaded;
  static Expected<const ScreenPictureModule*> module = unexpected(Error::make("module", 0, "not loaded"));
  std::call_once(loaded, [] { module = openScreenPictureModule(LoadableModule::moduleDirectories()); });
  return makeCanvasScreenPainter(module);
}

}  // namespace zol
