#pragma once
// Who asks for the camera, the microphone or the screen. WebKitGTK's permission
// requests name no frame; the web-process extension announces each request with its
// frame's origin before WebKit asks, and says when it is settled. A permission
// request belongs to the requests still open: when they all come from one known
// host that is the requester, otherwise (several hosts, an opaque origin, nothing
// announced) the requester is unknown.
//
// Plain C++, no threads: the view calls it on the main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zol::web::gtk {

class MediaCaptureRequests {
 public:
  // `host`: the host of the requesting frame's origin; none for an opaque origin.
  void began(std::uint64_t request, std::optional<std::string> host) { open_[request] = std::move(host); }
  void ended(std::uint64_t request) { open_.erase(request); }
  // The requesting host of a permission request arriving now; none when unknown.
  std::optional<std::string> requester() const;

 private:
  std::map<std::uint64_t, std::optional<std::string>> open_;
};

}  // namespace zol::web::gtk
