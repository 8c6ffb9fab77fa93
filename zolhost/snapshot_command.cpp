// The device-control command snapshot: a PNG of the window as the person sees it.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/device_control.h"
#include "platform/foundation/container.h"
#include "platform/screen_picture.h"
#include "platform/uikit/ui_application.h"
#include "zolhost/web_page_pictures.h"

namespace zol {
namespace {

namespace stdfs = std::filesystem;

// A web process that never answers must not hold the answer up for ever.
constexpr Duration kPagePicturePatience = std::chrono::seconds(5);

// Compares whole path components, so /data/app2 is not inside /data/app although the text begins
// the same. Only the directory is resolved here; the caller must pass a path whose own directory
// is already resolved. If the directory cannot be resolved the answer is no.
bool isInside(const stdfs::path& path, const stdfs::path& directory) {
  std::error_code error;
  stdfs::path base = stdfs::weakly_canonical(directory, error);
  if (error || base.empty()) return false;
  auto [end, rest] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  // Reaching the end of base means each of its components matched. The directory itself therefore
  // counts as inside.
  return end == base.end();
}

// Where the picture goes: an absolute path in an existing directory. What the
// script application asks for stays in its container or the device's data.
Expected<stdfs::path> pictureTarget(const Value& command, const ControlContext& context) {
  auto path = command.find("path");
  if (path == command.end() || !path->is_string() || path->get_ref<const std::string&>().empty()) {
    return controlError("\"path\" must be the absolute path of the PNG file to write");
  }
  stdfs::path target(path->get<std::string>());
  if (!target.is_absolute()) return controlError("\"path\" must be absolute, not \"" + target.string() + "\"");
  // Catches a path with a trailing slash, which has no file name.
  if (!target.has_filename()) return controlError("\"path\" names a directory: \"" + target.string() + "\"");
  std::error_code error;
  // Resolves links and ".." in the parent, so the containment check below compares the directory's
  // real location. It fails when the directory does not exist, since nothing here creates one.
  stdfs::path directory = stdfs::canonical(target.parent_path(), error);
  if (error || !stdfs::is_directory(directory, error)) {
    return controlError("no directory " + target.parent_path().string() + " to write the picture in");
  }
  target = directory / target.filename();
  // This also turns down "." and "..", which count as file names above.
  if (stdfs::is_directory(target, error)) return controlError(target.string() + " is a directory");
  // The limit applies to commands from the script; other sources may name any directory.
  if (context.source == ControlSource::Script && !isInside(target, context.environment.container.root()) &&
      !isInside(target, context.environment.deviceDataDirectory)) {
    return controlError("the application may write pictures only inside its container or the device's data: " +
                        target.string());
  }
  return target;
}

// Checks the target and the window before asking the web pages for pictures, so a bad command is
// answered at once. The reply is then moved into the callback, which gives the answer from there
// on.
void snapshot(const Value& command, ControlContext& context, ControlReply reply) {
  auto target = pictureTarget(command, context);
  if (!target) return reply(unexpected(target.error()));
  std::shared_ptr<UIWindow> window = context.application.delegate().window();
  if (!window) return reply(controlError("the application has no window yet"));
  double scale = context.application.mainScreen().scale();
  takeWebPagePictures(
      *window, context.environment.dispatch, kPagePicturePatience,
      [window, scale, path = *target, reply = std::move(reply)](WebPagePictures pages) {
        ScreenPictureOptions options;
        options.scale = scale;
        // The options hold pointers into pages, so the picture must be written before this
        // callback returns.
        for (const auto& [view, picture] : pages) options.viewContents[view.get()] = &picture;
        auto size = ScreenPainter::create()->writePNG(*window, options, path);
        if (!size) return reply(controlError(size.error().message));
        // Width and height are those the painter reports for the written file, not figures worked
        // out again from the scale.
        reply(Value{{"path", path.string()}, {"width", size->width}, {"height", size->height}});
      });
}

}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(snapshot, "snapshot",
                             "{\"path\": \"/abs/file.png\"} writes a PNG of the window as shown, at the screen's "
                             "size and scale",
                             snapshot);

}  // namespace zol
