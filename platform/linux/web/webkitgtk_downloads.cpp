#include "platform/linux/web/webkitgtk_downloads.h"

#include <string>

#include "platform/linux/web/webkitgtk_web_view.h"

namespace zol::web::gtk {

namespace {

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Should the cancellation lose a race with WebKit, no destination is ever given.
  g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* held, gchar*, gpointer) -> gboolean {
                     webkit_download_cancel(held);
                     return TRUE;
                   }),
                   nullptr);
  webkit_download_cancel(download);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (auto* view = WebKitEngineView::fromWebView(webkit_download_get_web_view(download)))
    view->downloadWasCancelled(uri ? uri : "");
}

}  // namespace

void refuseDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace zol::web::gtk
