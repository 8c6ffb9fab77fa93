#include "platform/linux/web/navigation_frames.h"

#include <algorithm>
#include <utility>

namespace zol::web::gtk {

namespace {
// Announcements whose navigation never reached WebKit's policy (the page stopped it)
// are dropped once this many newer ones wait.
constexpr std::size_t kAnnouncementLimit = 32;
}  // namespace

void NavigationFrames::announced(FrameAnnouncement announcement) {
  announcements_.push_back(std::move(announcement));
  if (announcements_.size() > kAnnouncementLimit) announcements_.pop_front();
}

NavigationFrame NavigationFrames::resolve(const std::string& url, NavigationType type, bool redirect,
                                          const std::vector<std::string>& historyURLs) {
  auto changed = std::exchange(changedURL_, std::nullopt);
  if (hostURL_ && *hostURL_ == url) {
    hostURL_.reset();
    return {true, url};
  }
  if (redirect && changed && *changed == url) return {true, url};
  if (type == NavigationType::BackForward &&
      std::find(historyURLs.begin(), historyURLs.end(), url) != historyURLs.end())
    return {true, url};
  // Frames announce in the order they ask WebKit; older unmatched ones went nowhere.
  auto match = std::find_if(announcements_.begin(), announcements_.end(),
                            [&](const FrameAnnouncement& announcement) { return announcement.url == url; });
  if (match == announcements_.end()) return {false, {}};
  NavigationFrame frame{match->mainFrame, match->mainFrame ? url : match->mainDocumentURL};
  announcements_.erase(announcements_.begin(), match + 1);
  return frame;
}

}  // namespace zol::web::gtk
