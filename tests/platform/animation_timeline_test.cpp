// Animation timelines of the UIKit model: when their completions run.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/testing/manual_dispatch.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_view.h"

namespace zol {
namespace {

TEST(AnimationTimelineTest, ChecksThatACompletionRunsOnceWhenTheAnimatedViewWentMeanwhile) {
  ManualDispatch dispatch;
  // Views animate on the installed run loop, which here runs on the manual queue, so time passes
  // only through advance().
  UIRunLoop::Installation runLoop(dispatch.mainQueue());
  int runs = 0;
  std::optional<bool> finished;
  {
    // The test's only reference to the view ends with this block, before the animation does.
    auto view = std::make_shared<UIView>();
    UIView::animate(0.3, [&] { view->setAlpha(0); }, [&](bool done) {
      ++runs;
      finished = done;
    });
  }
  dispatch.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(runs, 0) << "not before its end";
  // Now at 400 ms, past the end at 300 ms; the first step stopped at 200 ms.
  dispatch.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(finished, true);
  dispatch.advance(std::chrono::seconds(1));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace zol
