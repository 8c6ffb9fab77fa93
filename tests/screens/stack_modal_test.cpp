// Modal screens of a PageStackView: presentation styles, dismissal by the script and
// by the user, refused dismissals and changes that arrive while modals move.

#include "platform/testing/control_harness.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/screens_control.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

using Log = std::vector<std::string>;

class StackModalTest : public ScreensTest {
 protected:
  // The stack has tag 1 and its root screen tag 2, so modals start at 3. The events of the root's
  // arrival are cleared before a test begins.
  PageStackView& stackWithRoot() {
    PageStackView& stack = makeStack();
    mount(stack, makeScreen(2), 0);
    settle();
    clearEvents();
    return stack;
  }
  PageView& screen(int tag) { return *static_cast<PageView*>(context_->components.at(tag)); }
  // Returns the presented controllers from the bottom up as plain pointers, so a test can compare
  // identity and order in one step.
  std::vector<UIViewController*> presented(PageStackView& stack) {
    std::vector<UIViewController*> list;
    for (const auto& controller : stack.presentedModals()) list.push_back(controller.get());
    return list;
  }
};

struct ModalKindCase {
  const char* presentation;
  UIModalPresentationStyle style;
  // Whether the root receives disappear events when the modal covers it.
  bool hidesRoot;
};

class ModalKindTest : public StackModalTest, public ::testing::WithParamInterface<ModalKindCase> {};

TEST_P(ModalKindTest, ChecksThePresentationStyleAndTheEventsOfEachKind) {
  const auto& c = GetParam();
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", c.presentation}}), 1);
  settle();
  PageController* modal = screen(3).controller();
  EXPECT_EQ(modal->modalPresentationStyle(), c.style);
  // The modal is presented by the stack's navigation controller, not pushed into it.
  EXPECT_EQ(modal->presentingViewController(), &stack.navigationController());
  // As delegate of the presentation controller, the page view is the one UIKit asks and tells
  // about a dismissal by the user.
  EXPECT_EQ(modal->presentationController()->delegate(), &screen(3));
  // When the root is hidden, its willDisappear comes first, but its disappear waits until the
  // modal has appeared. In both lists finishTransitioning closes the log, and f1 marks going
  // forward.
  Log expected = c.hidesRoot ? Log{"2:willDisappear", "2:transitionProgress(0,c1,f1)", "3:willAppear",
                                   "3:transitionProgress(0,c0,f1)", "3:appear", "3:transitionProgress(1,c0,f1)",
                                   "2:disappear", "2:transitionProgress(1,c1,f1)", "1:finishTransitioning"}
                             : Log{"3:willAppear", "3:transitionProgress(0,c0,f1)", "3:appear",
                                   "3:transitionProgress(1,c0,f1)", "1:finishTransitioning"};
  EXPECT_EQ(eventLog(), expected);
  EXPECT_EQ(presented(stack), std::vector<UIViewController*>{modal});
  EXPECT_FALSE(stack.isUpdatingModals());
}

// Only CurrentContext and FullScreen take the screen below out of view, so only these two rows
// expect events for the root. The other styles leave it in place.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ModalKindTest,
    ::testing::Values(ModalKindCase{"modal", UIModalPresentationStyle::Automatic, false},
                      ModalKindCase{"transparentModal", UIModalPresentationStyle::OverFullScreen, false},
                      ModalKindCase{"containedModal", UIModalPresentationStyle::CurrentContext, true},
                      ModalKindCase{"containedTransparentModal", UIModalPresentationStyle::OverCurrentContext, false},
                      ModalKindCase{"fullScreenModal", UIModalPresentationStyle::FullScreen, true},
                      ModalKindCase{"formSheet", UIModalPresentationStyle::FormSheet, false},
                      ModalKindCase{"pageSheet", UIModalPresentationStyle::PageSheet, false}));

// Removal by the script gives the same events as a dismissal by the user, including dismissed with
// a count of 1.
TEST_F(StackModalTest, ChecksThatRemovingAModalDismissesItWithCountOne) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "modal"}}), 1);
  settle();
  clearEvents();
  unmount(stack, screen(3));
  settle();
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "3:dismissed(1)", "3:disappear",
                             "3:transitionProgress(1,c1,f0)", "1:finishTransitioning"}));
  EXPECT_TRUE(presented(stack).empty());
  // The stack's own list and UIKit's record of what is presented are separate, so both have to be
  // empty.
  EXPECT_EQ(stack.navigationController().presentedViewController(), nullptr);
}

TEST_F(StackModalTest, ChecksThatTwoModalsDeclaredTogetherArePresentedInOrder) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "modal"}}), 1);
  // There is no settle between the two mounts, so the stack finds both modals in one update and
  // has to present one on top of the other.
  mount(stack, makeScreen(4, {{"stackPresentation", "fullScreenModal"}}), 2);
  settle();
  EXPECT_EQ(presented(stack), (std::vector<UIViewController*>{screen(3).controller(), screen(4).controller()}));
  // The second modal is presented by the first, which makes a chain; the navigation controller
  // presents only the bottom one.
  EXPECT_EQ(screen(4).controller()->presentingViewController(), screen(3).controller());
  EXPECT_FALSE(progressSamples(4).empty()) << "the last one is animated";
  // Keeps one copy of the log, because the two positions below can only be compared if they point
  // into the same vector.
  auto log = eventLog();
  auto appeared = std::find(log.begin(), log.end(), "3:appear");
  auto covering = std::find(log.begin(), log.end(), "4:willAppear");
  EXPECT_LT(appeared, covering) << "the one below appears at once, before the last one comes";
}

TEST_F(StackModalTest, ChecksThatTapBackDismissesTheTopModalAsTheUser) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "pageSheet"}}), 1);
  settle();
  clearEvents();
  auto answer = tapBack(*window_);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, (Value{{"action", "dismiss"}}));
  settle();
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "3:dismissed(1)", "3:disappear",
                             "3:transitionProgress(1,c1,f0)", "1:finishTransitioning"}));
  EXPECT_TRUE(presented(stack).empty());
  // The script still declares screen 3 at this point. This mark records that the user has already
  // removed it, and the reconcile below has to respect it instead of presenting the screen again.
  EXPECT_TRUE(screen(3).controller()->isRemovedFromParent());
  stack.reconcile();
  settle();
  EXPECT_EQ(stack.navigationController().presentedViewController(), nullptr) << "not presented again";
}

struct RefusedCase {
  const char* name;
  Value props;
  Log events;
};

class RefusedDismissalTest : public StackModalTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDismissalTest, ChecksThatARefusedSwipeDownIsReported) {
  const auto& c = GetParam();
  PageStackView& stack = stackWithRoot();
  // The parameter is shared and constant, so the presentation is added to a copy.
  Value props = c.props;
  props["stackPresentation"] = "formSheet";
  mount(stack, makeScreen(3, props), 1);
  settle();
  clearEvents();
  auto answer = tapBack(*window_);
  ASSERT_TRUE(answer.has_value());
  // The command reports the refusal in its answer instead of failing, so a script can tell it from
  // a dismissal.
  EXPECT_EQ(*answer, (Value{{"action", "dismissRefused"}}));
  settle();
  // No willDisappear is expected in either case: the refusal comes before a transition starts.
  EXPECT_EQ(eventLog(), c.events);
  EXPECT_EQ(presented(stack).size(), 1u);
}

// Only preventNativeDismiss also reports nativeDismissCancelled, with the count that was held
// back. With the gesture disabled the screen hears just gestureCancel.
INSTANTIATE_TEST_SUITE_P(
    Rules, RefusedDismissalTest,
    ::testing::Values(
        RefusedCase{"prevent", Value{{"preventNativeDismiss", true}}, Log{"3:gestureCancel", "3:nativeDismissCancelled(1)"}},
        RefusedCase{"gestureDisabled", Value{{"gestureEnabled", false}}, Log{"3:gestureCancel"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StackModalTest, ChecksThatAnAbandonedSwipeDownSendsGestureCancel) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "pageSheet"}}), 1);
  settle();
  clearEvents();
  // Drives the swipe down directly through the presentation controller, so the test can stop at 30
  // % and let go.
  auto swipe = screen(3).controller()->presentationController()->beginInteractiveDismissal();
  ASSERT_TRUE(swipe);
  swipe->updateInteractiveTransition(0.3);
  stepFrames(0.1);
  swipe->cancelInteractiveTransition();
  settle();
  // As with an abandoned pop, the start is reported and then only gestureCancel: neither dismissed
  // nor finishTransitioning follows.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "3:gestureCancel"}));
  EXPECT_EQ(presented(stack).size(), 1u);
}

TEST_F(StackModalTest, ChecksThatAModalDeclaredDuringAUserDismissalIsPresentedAfterIt) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "modal"}}), 1);
  settle();
  ASSERT_TRUE(tapBack(*window_).has_value());
  // A tenth of a second in, the dismissal of screen 3 is still running when the next modal is
  // declared.
  stepFrames(0.1);
  // Index 2, because the script has not yet taken screen 3 out of its list.
  mount(stack, makeScreen(4, {{"stackPresentation", "modal"}}), 2);
  drain();
  // The update has to stay open here: the new modal cannot be presented until the old one is gone.
  EXPECT_TRUE(stack.isUpdatingModals());
  settle();
  EXPECT_FALSE(stack.isUpdatingModals()) << "never stuck updating modals";
  EXPECT_EQ(presented(stack), std::vector<UIViewController*>{screen(4).controller()});
  // Screen 4 has to come from the navigation controller. Presented by the departing screen 3, it
  // would have lost the controller it stands on.
  EXPECT_EQ(screen(4).controller()->presentingViewController(), &stack.navigationController());
}

TEST_F(StackModalTest, ChecksThatAModalReplacedDuringAUserDismissalAppearsAndLaterChangesApply) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "modal"}}), 1);
  settle();
  clearEvents();
  // The harness receives drain as its way to run queued work, so the command goes through the
  // control channel as a script's would.
  ControlHarness control(environment(), window_, [this] { drain(); });
  auto answer = control.send({{"cmd", "tapBack"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, (Value{{"action", "dismiss"}}));
  // The script application declares [root, 4] in the same moment.
  unmount(stack, screen(3));
  mount(stack, makeScreen(4, {{"stackPresentation", "modal"}}), 1);
  settle();
  EXPECT_FALSE(stack.isUpdatingModals());
  EXPECT_EQ(presented(stack), std::vector<UIViewController*>{screen(4).controller()});
  EXPECT_EQ(stack.navigationController().presentedViewController(), screen(4).controller());
  // The dismissal and the new presentation count as one change: finishTransitioning is sent once,
  // after screen 4 has appeared, and not between the two.
  EXPECT_EQ(eventLog(), (Log{"3:willDisappear", "3:transitionProgress(0,c1,f0)", "3:dismissed(1)", "3:disappear",
                             "3:transitionProgress(1,c1,f0)", "4:willAppear", "4:transitionProgress(0,c0,f1)",
                             "4:appear", "4:transitionProgress(1,c0,f1)", "1:finishTransitioning"}));

  // A second replacement on the same stack shows that the first one left no update open that would
  // hold back later changes.
  unmount(stack, screen(4));
  mount(stack, makeScreen(5, {{"stackPresentation", "fullScreenModal"}}), 1);
  settle();
  EXPECT_FALSE(stack.isUpdatingModals());
  EXPECT_EQ(presented(stack), std::vector<UIViewController*>{screen(5).controller()}) << "later changes apply";
}

TEST_F(StackModalTest, ChecksThatAModalReplacedDuringAnAbandonedSwipeDownIsStillReplaced) {
  PageStackView& stack = stackWithRoot();
  mount(stack, makeScreen(3, {{"stackPresentation", "pageSheet"}}), 1);
  settle();
  auto swipe = screen(3).controller()->presentationController()->beginInteractiveDismissal();
  ASSERT_TRUE(swipe);
  swipe->updateInteractiveTransition(0.3);
  // Screen 3 is undeclared while the finger still holds it, so the stack has to wait for the
  // outcome of the gesture.
  unmount(stack, screen(3));
  mount(stack, makeScreen(4, {{"stackPresentation", "modal"}}), 1);
  stepFrames(0.1);
  // The user lets the modal spring back, so nothing has dismissed it. The stack now has to do that
  // itself before it can present screen 4.
  swipe->cancelInteractiveTransition();
  settle();
  EXPECT_FALSE(stack.isUpdatingModals());
  EXPECT_EQ(presented(stack), std::vector<UIViewController*>{screen(4).controller()});
  EXPECT_EQ(stack.navigationController().presentedViewController(), screen(4).controller())
      << "the undeclared modal the user kept went, and the declared one came";
}

TEST_F(StackModalTest, ChecksThatModalsTakeTheStacksInterfaceStyleOverride) {
  PageStackView& stack = stackWithRoot();
  // Set before the modal is mounted, so the style has to be taken over at presentation. The check
  // reads the modal controller's own override, which a merely inherited style would not fill.
  stack.navigationController().setOverrideUserInterfaceStyle(UIUserInterfaceStyle::Dark);
  mount(stack, makeScreen(3, {{"stackPresentation", "modal"}}), 1);
  settle();
  EXPECT_EQ(screen(3).controller()->overrideUserInterfaceStyle(), UIUserInterfaceStyle::Dark);
}

}  // namespace
}  // namespace zol::testing
