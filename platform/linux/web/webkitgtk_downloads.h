#pragma once
// No page makes WebKit write a file: every download a context starts (a link with
// the download attribute, a saving menu entry, a response turned into a download) is
// cancelled before it has a destination, and its view's delegate is told. Main thread.

#include <webkit2/webkit2.h>

namespace zol::web::gtk {

void refuseDownloads(WebKitWebContext* context);

// Takes the entries that would save a link, image, video or audio out of a page's
// context menu.
void removeSavingEntries(WebKitContextMenu* menu);

}  // namespace zol::web::gtk
