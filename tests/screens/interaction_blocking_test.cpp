// Touches blocked on a stack while a screen transition runs (iOS 26 and later, when
// the screen disallows interactions during transitions) and released afterwards.

#include <algorithm>

#include "platform/uikit/ui_presentation_controller.h"
#include "screens/interaction_manager.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Starts a push on a stack and checks, while it runs and again afterwards, whether the stack takes
// touches. A block shows in two places: a pan recognizer on the stack's view that swallows
// touches, and the interaction flag of that view's first subview. stackWithRoot comes first and
// leaves screen 2 at rest, then startPush mounts screen 3 and stops in mid-transition. The stack
// tests end the block by completing the push, leaving the window or refusing a sheet dismissal.
// The last test drives the shared InteractionManager directly, with no stack.
class InteractionBlockingTest : public ScreensTest {
 protected:
  PageStackView& stackWithRoot(const char* systemVersion) {
    // Set before the stack exists, so that creating and mounting it already happens under the
    // version being tested.
    env_.device().systemVersion = systemVersion;
    PageStackView& stack = makeStack();
    mount(stack, makeScreen(2), 0);
    // The root has to come to rest first, otherwise its own mounting could be mistaken for the
    // push under test.
    settle();
    return stack;
  }
  PageView& screen(int tag) { return *static_cast<PageView*>(context_->components.at(tag)); }
  static bool swallowsTouches(PageStackView& stack) {
    const auto& recognizers = stack.view().gestureRecognizers();
    // Matched by dynamic type, so other recognizers on the stack's view do not count as a block.
    return std::any_of(recognizers.begin(), recognizers.end(), [](const auto& r) {
      return dynamic_cast<TouchSwallowingPanRecognizer*>(r.get()) != nullptr;
    });
  }
  static bool firstSubviewInteractive(PageStackView& stack) {
    return stack.view().subviews().front()->userInteractionEnabled();
  }
  void startPush(PageStackView& stack, bool allowInteractions) {
    mount(stack, makeScreen(3, screenProps({{"ios26AllowInteractionsDuringTransition", allowInteractions}})), 1);
    // Frames are stepped, not settled, so the push is still running on return. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    stepFrames(0.1);
    ASSERT_TRUE(stack.navigationController().isTransitioning());
  }
};

struct BlockingCase {
  const char* name;
  const char* systemVersion;
  bool allowInteractions;
  // Expected state in mid-push; true only for 26.0 with interactions disallowed.
  bool blocked;
};

class BlockingTableTest : public InteractionBlockingTest, public ::testing::WithParamInterface<BlockingCase> {};

TEST_P(BlockingTableTest, ChecksThatAPushBlocksTheStackOnlyWhereAskedAndAppearReleasesIt) {
  PageStackView& stack = stackWithRoot(GetParam().systemVersion);
  startPush(stack, GetParam().allowInteractions);
  EXPECT_EQ(firstSubviewInteractive(stack), !GetParam().blocked);
  EXPECT_EQ(swallowsTouches(stack), GetParam().blocked);
  settle();
  // Shows that the push completed, so the release checked next belongs to the screen appearing and
  // not to an abandoned push.
  EXPECT_EQ(stack.navigationController().topViewController(), screen(3).controller());
  EXPECT_TRUE(firstSubviewInteractive(stack));
  EXPECT_FALSE(swallowsTouches(stack));
  EXPECT_EQ(InteractionManager::shared().blockedView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, BlockingTableTest,
                         ::testing::Values(BlockingCase{"ios17Allowed", "17.5", true, false},
                                           BlockingCase{"ios17Disallowed", "17.5", false, false},
                                           BlockingCase{"ios26Allowed", "26.0", true, false},
                                           BlockingCase{"ios26Disallowed", "26.0", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionBlockingTest, ChecksThatAStackLeavingItsWindowIsReleased) {
  PageStackView& stack = stackWithRoot("26.0");
  startPush(stack, false);
  ASSERT_TRUE(swallowsTouches(stack));
  stack.view().removeFromSuperview();
  // Checked before settle(), so removal itself must lift the block while the push is unfinished.
  EXPECT_FALSE(swallowsTouches(stack));
  EXPECT_TRUE(firstSubviewInteractive(stack));
  EXPECT_EQ(InteractionManager::shared().blockedView(), nullptr);
  settle();
}

TEST_F(InteractionBlockingTest, ChecksThatARefusedSheetDismissalReleasesTheStack) {
  PageStackView& stack = stackWithRoot("26.0");
  startPush(stack, false);
  ASSERT_TRUE(swallowsTouches(stack));
  // The delegate method is called by hand: screen 3 is a pushed screen here, and no sheet is
  // presented.
  screen(3).presentationControllerDidAttemptToDismiss(*screen(3).controller()->presentationController());
  EXPECT_FALSE(swallowsTouches(stack));
  EXPECT_TRUE(firstSubviewInteractive(stack));
  settle();
}

TEST_F(InteractionBlockingTest, ChecksThatAWindowBlockedWithoutAStackGetsItsOwnStateBack) {
  env_.device().systemVersion = "26.0";
  // Nothing is pushed here, so the manager is enabled by hand. It is shared between tests and
  // therefore switched off again at the end.
  InteractionManager::shared().setEnabled(true);
  window_->setUserInteractionEnabled(false);
  InteractionManager::shared().blockFrom(root_->view());
  EXPECT_EQ(InteractionManager::shared().blockedView(), window_.get());
  InteractionManager::shared().releaseInteractions();
  // The window was non-interactive before the block, so the release must give back false. The
  // second round starts from true and must end at true.
  EXPECT_FALSE(window_->userInteractionEnabled());
  window_->setUserInteractionEnabled(true);
  InteractionManager::shared().blockFrom(root_->view());
  EXPECT_FALSE(window_->userInteractionEnabled());
  InteractionManager::shared().releaseInteractions();
  EXPECT_TRUE(window_->userInteractionEnabled());
  InteractionManager::shared().setEnabled(false);
}

}  // namespace
}  // namespace zol::testing
