// Modal presentation in the UIKit model: when the work that waits for a presentation
// or a dismissal runs, and what it finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/manual_dispatch.h"
#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_run_loop.h"
#include "platform/uikit/ui_window.h"

namespace zol {
namespace {

using Log = std::vector<std::string>;

class RecordingController : public UIViewController {
 public:
  RecordingController(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void viewDidAppear(bool) override { log_.push_back(name_ + ":didAppear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ":didDisappear"); }

 private:
  std::string name_;
  Log& log_;
};

class PresentationTest : public ::testing::Test {
 protected:
  PresentationTest() {
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    log_.clear();
  }
  ~PresentationTest() override {
    window_->setRootViewController(nullptr);
    dispatch_.drain();
  }

  std::shared_ptr<RecordingController> make(std::string name) {
    return std::make_shared<RecordingController>(std::move(name), log_);
  }
  void settle() {
    dispatch_.drain();
    for (int i = 0; i < 120; ++i) dispatch_.advance(CADisplayLink::kFrameInterval);
  }
  // Presents `modal` from the root and lets the presentation end.
  void presentFromRoot(const std::shared_ptr<UIViewController>& modal) {
    root_->presentViewController(modal, true);
    settle();
    ASSERT_EQ(root_->presentedViewController(), modal.get());
    log_.clear();
  }

  ManualDispatch dispatch_;
  UIRunLoop::Installation runLoop_{dispatch_.mainQueue()};
  Log log_;
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 390, 844));
  std::shared_ptr<RecordingController> root_ = make("root");
};

// How a follow-up waits for a dismissal that is already running.
struct FollowUpCase {
  const char* name;
  std::function<void(UIViewController& presenter, UIViewController& leaving, std::function<void()> followUp)> wait;
};

class DismissalFollowUpTest : public PresentationTest, public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(DismissalFollowUpTest, ChecksThatAFollowUpOfARunningDismissalFindsThePresenterFreeAndCanPresent) {
  auto leaving = make("leaving");
  auto next = make("next");
  presentFromRoot(leaving);
  bool dismissed = false;
  root_->dismissViewController(true, [&] { dismissed = true; });
  dispatch_.advance(CADisplayLink::kFrameInterval);
  ASSERT_TRUE(leaving->isBeingDismissed());

  UIViewController* presentedAtFollowUp = leaving.get();
  bool nextShown = false;
  GetParam().wait(*root_, *leaving, [&] {
    presentedAtFollowUp = root_->presentedViewController();
    log_.push_back("followUp");
    root_->presentViewController(next, true, [&] { nextShown = true; });
  });
  settle();

  EXPECT_TRUE(dismissed);
  EXPECT_EQ(presentedAtFollowUp, nullptr) << "the presenter dropped the dismissed controller first";
  EXPECT_TRUE(nextShown) << "the presentation in its place was not refused";
  EXPECT_EQ(root_->presentedViewController(), next.get());
  EXPECT_EQ(next->presentingViewController(), root_.get());
  EXPECT_EQ(log_, (Log{"leaving:didDisappear", "followUp", "next:didAppear"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DismissalFollowUpTest,
    ::testing::Values(
        FollowUpCase{"coordinatorCompletion",
                     [](UIViewController&, UIViewController& leaving, std::function<void()> followUp) {
                       ASSERT_NE(leaving.transitionCoordinator(), nullptr);
                       leaving.transitionCoordinator()->animateAlongsideTransition(
                           nullptr, [followUp](UIViewControllerTransitionContext&) { followUp(); });
                     }},
        FollowUpCase{"joinedDismiss",
                     [](UIViewController& presenter, UIViewController&, std::function<void()> followUp) {
                       presenter.dismissViewController(true, followUp);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresentationTest, ChecksThatACancelledDismissalRunsItsFollowUpWithThePresentationInPlace) {
  auto modal = make("modal");
  modal->setModalPresentationStyle(UIModalPresentationStyle::PageSheet);
  presentFromRoot(modal);
  auto swipe = modal->presentationController()->beginInteractiveDismissal();
  ASSERT_NE(swipe, nullptr);
  swipe->updateInteractiveTransition(0.4);
  bool cancelled = false;
  UIViewController* presentedAtFollowUp = nullptr;
  modal->transitionCoordinator()->animateAlongsideTransition(nullptr, [&](UIViewControllerTransitionContext& context) {
    cancelled = context.transitionWasCancelled();
    presentedAtFollowUp = root_->presentedViewController();
    log_.push_back("followUp");
  });
  swipe->cancelInteractiveTransition();
  settle();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(presentedAtFollowUp, modal.get());
  EXPECT_EQ(log_, (Log{"modal:didAppear", "followUp"})) << "after the presentation was restored";
}

TEST_F(PresentationTest, ChecksThatAPresentationsCoordinatorCompletionRunsAfterItAppeared) {
  auto modal = make("modal");
  root_->presentViewController(modal, true, [&] { log_.push_back("completion"); });
  modal->transitionCoordinator()->animateAlongsideTransition(
      nullptr, [&](UIViewControllerTransitionContext&) { log_.push_back("followUp"); });
  settle();
  EXPECT_EQ(log_, (Log{"modal:didAppear", "followUp", "completion"}));
}

TEST_F(PresentationTest, ChecksThatASheetRestsAtItsDetentAndMovesToTheNextFrameByFrame) {
  auto modal = make("modal");
  modal->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
  UIPresentationController& sheet = *modal->presentationController();
  sheet.detents = {{"0", 0, 0.5}, {"1", 0, 1.0}};
  presentFromRoot(modal);
  const double container = sheet.containerView()->bounds().size.height;
  EXPECT_EQ(modal->view().frame(), Rect::make(0, container / 2, 390, container / 2)) << "at the bottom, first detent";

  ASSERT_TRUE(sheet.selectDetentByUser("1"));
  EXPECT_EQ(modal->view().frame(), Rect::make(0, 0, 390, container)) << "the model takes the end at once";
  std::vector<double> heights;
  while (modal->view().hasRunningAnimations() && heights.size() < 60) {
    dispatch_.advance(CADisplayLink::kFrameInterval);
    heights.push_back(modal->view().presentation().frame.size.height);
  }
  ASSERT_FALSE(heights.empty());
  EXPECT_NEAR(static_cast<double>(heights.size()), UIPresentationController::kDetentChangeSeconds * 60, 1.5);
  EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end())) << "grows every frame";
  EXPECT_GT(heights.front(), container / 2);
  EXPECT_EQ(heights.back(), container);

  // A detent list that no longer holds the selection: the first detent again.
  sheet.detents = {{"small", 200}};
  sheet.layoutPresentedView(false);
  EXPECT_EQ(modal->view().frame(), Rect::make(0, container - 200, 390, 200));
}

TEST_F(PresentationTest, ChecksThatAFullScreenModalFillsItsContainer) {
  auto modal = make("modal");
  modal->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
  modal->presentationController()->detents = {{"0", 100}};
  presentFromRoot(modal);
  EXPECT_EQ(modal->view().frame(), window_->bounds());
}

}  // namespace
}  // namespace zol
