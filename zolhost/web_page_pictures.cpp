/*
 * Finds the visible web views below a root, asks each engine for a picture and hands over whatever
 * arrived in time. The requests share one Gathering, kept alive by the slots their callbacks hold,
 * while the timer only watches it. The last answer or the timer, whichever comes first, empties
 * the stored callback, which turns the later one into a no-op.
 */
#include "zolhost/web_page_pictures.h"

#include <vector>

#include "platform/log.h"
#include "web/web_content_view.h"

namespace zol {
namespace {

// Gathers the answers; the first of "all answered" and the timer ends it.
struct Gathering {
  WebPagePictures pictures;
  std::size_t waiting = 0;
  std::function<void(WebPagePictures)> done;
  std::shared_ptr<Clock> clock;
  Clock::TimerId timer = 0;

  void finish() {
    if (!done) return;
    // Zero means no timer was scheduled, as when no web view was found.
    if (timer) clock->cancel(timer);
    auto callback = std::move(done);
    // Cleared before the call, so a second finish() returns at its first check.
    done = nullptr;
    callback(std::move(pictures));
  }
};

// Counts as an answer when dropped unanswered (the web view went away first).
struct Slot {
  std::shared_ptr<Gathering> gathering;
  std::shared_ptr<const UIView> view;
  bool answered = false;

  void answer(Expected<RasterImage> picture) {
    if (answered) return;
    answered = true;
    if (picture) {
      gathering->pictures[view] = std::move(*picture);
    } else {
      log::warning("snapshot", "no picture of a web page: " + picture.error().message);
    }
    if (--gathering->waiting == 0) gathering->finish();
  }
  Slot() = default;
  // A copy would carry its own answered flag and could count one view twice.
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    if (!answered) answer(unexpected(Error::make("snapshot", 1, "the web view went away")));
  }
};

void findWebViews(UIView& view, std::vector<std::pair<web::WebEngineView*, std::shared_ptr<const UIView>>>& found) {
  if (view.isHidden()) return;
  if (web::WebContentView* content = web::WebContentView::fromView(&view)) {
    web::WebEngineView* engine = content->innerWebView();
    // The picture is keyed by the scroll view's parent if it has one, otherwise by the content
    // view itself.
    UIView* shown = content->scrollView() && content->scrollView()->superview() ? content->scrollView()->superview()
                                                                                : &view;
    if (engine) found.emplace_back(engine, shown->shared_from_this());
  }
  for (const auto& subview : view.subviews()) findWebViews(*subview, found);
}

}  // namespace

void takeWebPagePictures(UIView& root, const Dispatch& dispatch, Duration patience,
                         std::function<void(WebPagePictures)> done) {
  std::vector<std::pair<web::WebEngineView*, std::shared_ptr<const UIView>>> found;
  findWebViews(root, found);
  auto gathering = std::make_shared<Gathering>();
  gathering->done = std::move(done);
  gathering->clock = dispatch.clock();
  if (found.empty()) {
    gathering->finish();
    return;
  }
  // Set in full before the first request: with two views, one answering at once leaves 1, not 0,
  // so gathering goes on.
  gathering->waiting = found.size();
  std::weak_ptr<Gathering> weak = gathering;
  auto mainQueue = dispatch.mainQueue();
  gathering->timer = gathering->clock->schedule(gathering->clock->now() + patience, [weak, mainQueue] {
    // Gathering has no lock, so the timer's work is moved to the main queue. Cancelling may come
    // too late to stop a posted block; it then finds the Gathering gone or its callback empty.
    mainQueue->post([weak] {
      if (auto late = weak.lock()) late->finish();
    });
  });
  for (auto& [engine, view] : found) {
    auto slot = std::make_shared<Slot>();
    slot->gathering = gathering;
    slot->view = view;
    engine->snapshotVisiblePage([slot](Expected<RasterImage> picture) { slot->answer(std::move(picture)); });
  }
}

}  // namespace zol
