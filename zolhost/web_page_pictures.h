#pragma once
// Pictures of the pages the window's web content views show, taken through the web
// engine for the screen picture. Main thread.

#include <functional>
#include <map>
#include <memory>

#include "platform/dispatch.h"
#include "platform/raster_image.h"
#include "platform/uikit/ui_view.h"

namespace zol {

// Each web view (the inner WKWebView, kept alive) with its page's picture; a page that
// gave none is left out.
using WebPagePictures = std::map<std::shared_ptr<const UIView>, RasterImage>;

// Asks every web content view below `root` for its visible page and calls `done`
// exactly once, on `mainQueue`, when all answered or after `patience` has passed on
// `clock` (the late ones are left out).
void takeWebPagePictures(UIView& root, const Dispatch& dispatch, Duration patience,
                         std::function<void(WebPagePictures)> done);

}  // namespace zol
