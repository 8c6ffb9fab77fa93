#pragma once
// Which frame a navigation WebKitGTK asks about belongs to. WebKitGTK names no frame
// in its navigation policy decisions, so a view pieces it together from what it does
// know: the loads it started itself, the main frame's redirects (WebKit moves the
// view's URI before asking), the main frame's history, and the announcements its
// web-process extension makes from each frame just before that frame navigates.
// Whatever none of these covers is another frame's navigation (a sub-frame of
// another origin), never the main frame's.
//
// Plain C++, no threads: the view calls it on the main thread.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/web_types.h"

namespace zol::web::gtk {

struct FrameAnnouncement {
  bool mainFrame = false;
  std::string url;
  // The main frame's document when the frame announced (empty when unknown).
  std::string mainDocumentURL;
};

struct NavigationFrame {
  bool mainFrame = false;
  // For another frame's navigation: the main frame's document, empty when unknown.
  std::string mainDocumentURL;
};

class NavigationFrames {
 public:
  // The view itself is about to load `url` in the main frame (a load, reload or step
  // in its history).
  void hostWillNavigate(std::string url) { hostURL_ = std::move(url); }
  // The view's URI changed (the main frame's provisional load started or redirected,
  // or it committed).
  void mainURLChanged(std::string url) { changedURL_ = std::move(url); }
  void announced(FrameAnnouncement announcement);

  // Resolves one navigation action (not a new-window request). `historyURLs`: the
  // URLs of the main frame's back and forward items.
  NavigationFrame resolve(const std::string& url, NavigationType type, bool redirect,
                          const std::vector<std::string>& historyURLs);

  std::size_t pendingAnnouncements() const { return announcements_.size(); }

 private:
  std::optional<std::string> hostURL_;
  std::optional<std::string> changedURL_;
  std::deque<FrameAnnouncement> announcements_;
};

}  // namespace zol::web::gtk
