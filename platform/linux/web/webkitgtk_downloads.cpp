/*
 * Cancels downloads as a WebKitWebContext announces them and strips the saving entries from
 * context menus. The signal handler maps the download back to the engine view that owns its web
 * view and reports the URL there, which passes it on to the navigation delegate.
 */
#include "platform/linux/web/webkitgtk_downloads.h"

#include <string>
#include <vector>

#include "platform/linux/web/webkitgtk_web_view.h"

namespace zol::web::gtk {

namespace {

bool savesToDisk(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return true;
    default: return false;
  }
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Should the cancellation lose a race with WebKit, no destination is ever given.
  g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* held, gchar*, gpointer) -> gboolean {
                     webkit_download_cancel(held);
                     return TRUE;
                   }),
                   nullptr);
  // The destination handler above must be connected before this call, so that WebKit's question
  // finds an answer whenever it comes.
  webkit_download_cancel(download);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // A download may belong to no view, or to one whose engine view is gone; it is then cancelled
  // without a report.
  if (auto* view = WebKitEngineView::fromWebView(webkit_download_get_web_view(download)))
    view->downloadWasCancelled(uri ? uri : "");
}

}  // namespace

void refuseDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

void removeSavingEntries(WebKitContextMenu* menu) {
  // Entries are collected first, because removing one while walking would free the list node the
  // loop stands on.
  std::vector<WebKitContextMenuItem*> saving;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (savesToDisk(webkit_context_menu_item_get_stock_action(entry))) saving.push_back(entry);
  }
  for (auto* entry : saving) webkit_context_menu_remove(menu, entry);
}

}  // namespace zol::web::gtk
