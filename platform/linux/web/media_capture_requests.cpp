/*
 * Folds the open requests into one host, giving up at the first opaque origin or at a second,
 * different host.
 */
#include "platform/linux/web/media_capture_requests.h"

namespace zol::web::gtk {

std::optional<std::string> MediaCaptureRequests::requester() const {
  std::optional<std::string> host;
  for (const auto& [request, requestHost] : open_) {
    if (!requestHost) return std::nullopt;
    if (host && *host != *requestHost) return std::nullopt;
    host = requestHost;
  }
  return host;
}

}  // namespace zol::web::gtk
