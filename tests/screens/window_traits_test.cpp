// Status bar, home indicator and orientation decided by the screen on top, and the
// device-control commands that rotate the device and switch light/dark.

#include "platform/device_control.h"
#include "platform/log.h"
#include "platform/testing/control_harness.h"
#include "platform/uikit/ui_application.h"
#include "screens/nav_stack_controller.h"
#include "screens/page_controller.h"
#include "screens/screens_control.h"
#include "screens/window_traits.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Mounts screens with chosen props into a stack and checks what the window then reports for status
// bar, home indicator and orientation. A test usually starts from stackWithRoot(), which leaves
// screen 2 at index 0, and may then mount screen 3 above it at index 1. Each mount is followed by
// settle() before the window is read. ScreensControlTest builds on the same fixture and drives
// that window through text commands instead of direct calls. The parameterised fixtures run one
// test body over tables of orientations, presentations and bad commands.
class WindowTraitsTest : public ScreensTest {
 protected:
  // The root is settled before the stack is returned, so a test can read the window straight away
  // or mount the next screen at index 1.
  PageStackView& stackWithRoot(Value props) {
    PageStackView& stack = makeStack();
    mount(stack, makeScreen(2, std::move(props)), 0);
    settle();
    return stack;
  }
  // The static_cast is unchecked, so the tag must belong to a PageView; passing the stack's own
  // tag would give a reference of the wrong type.
  PageView& screen(int tag) { return *static_cast<PageView*>(context_->components.at(tag)); }
};

TEST_F(WindowTraitsTest, ChecksThatTheTopScreenDecidesTheStatusBar) {
  PageStackView& stack = stackWithRoot({{"statusBarStyle", "light"}, {"statusBarHidden", true}});
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::LightContent);
  EXPECT_TRUE(window_->statusBarAppearance().hidden);
  // Screen 3 leaves statusBarHidden out while the root has it true, so a hidden bar at the end
  // would mean that the root's value leaked through.
  mount(stack, makeScreen(3, {{"statusBarStyle", "dark"}}), 1);
  settle();
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::DarkContent);
  EXPECT_FALSE(window_->statusBarAppearance().hidden) << "screen 3 answers from its own values";
}

TEST_F(WindowTraitsTest, ChecksThatInvertedFollowsTheColorScheme) {
  // The expected content is the opposite of the scheme: light content to begin with, dark content
  // once the window turns dark, without any change to the props.
  stackWithRoot({{"statusBarStyle", "inverted"}});
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::LightContent);
  window_->setUserInterfaceStyle(UIUserInterfaceStyle::Dark);
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::DarkContent);
}

TEST_F(WindowTraitsTest, ChecksThatAFullScreenModalTakesOverTheStatusBar) {
  PageStackView& stack = stackWithRoot({{"statusBarStyle", "dark"}});
  // The root asks for dark and the modal for light, so LightContent can come from the modal alone.
  mount(stack, makeScreen(3, {{"stackPresentation", "fullScreenModal"}, {"statusBarStyle", "light"}}), 1);
  settle();
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::LightContent);
}

TEST_F(WindowTraitsTest, ChecksThatStatusBarPropertiesAskForAnUpdate) {
  stackWithRoot(Value::object());
  // The count is taken after mounting, so updates caused by the mount don't satisfy the check.
  // Growth is enough; the exact number of updates is left open.
  int before = window_->statusBarUpdateCount();
  screen(2).updateProps({{"statusBarStyle", "light"}});
  EXPECT_GT(window_->statusBarUpdateCount(), before);
  EXPECT_EQ(window_->statusBarAppearance().style, UIStatusBarStyle::LightContent);
}

TEST_F(WindowTraitsTest, ChecksThatTheInfoPlistKeyIsRequiredForStatusBarProperties) {
  stackWithRoot(Value::object());
  // The key is switched off and the log captured after the root is mounted, so the message must
  // come from the updateProps() call below.
  env_.setInfoValue("UIViewControllerBasedStatusBarAppearance", false);
  LogCapture capture;
  screen(2).updateProps({{"statusBarHidden", true}});
  EXPECT_TRUE(capture.contains(kStatusBarAppearanceMessage));
}

TEST_F(WindowTraitsTest, ChecksThatTheHomeIndicatorFollowsTheTopScreen) {
  stackWithRoot({{"homeIndicatorHidden", true}});
  EXPECT_TRUE(window_->homeIndicatorAutoHidden());
  // The same mounted screen changes its value, and the window is read without another settle(), so
  // the new value has to show at once.
  screen(2).updateProps({{"homeIndicatorHidden", false}});
  EXPECT_FALSE(window_->homeIndicatorAutoHidden());
}

// The device orientation is set before the screen is mounted; expected is what the interface shows
// once the screen's own setting has been enforced.
struct EnforcementCase {
  const char* screenOrientation;
  UIInterfaceOrientation device;
  UIInterfaceOrientation expected;
};

class OrientationEnforcementTest : public WindowTraitsTest, public ::testing::WithParamInterface<EnforcementCase> {};

// Turning the device before there is a screen gives each case its starting orientation, from which
// the mounted screen then has to move the interface or leave it.
TEST_P(OrientationEnforcementTest, ChecksThatTheInterfaceTurnsIntoTheAllowedOrientations) {
  const auto& c = GetParam();
  window_->setDeviceOrientation(c.device);
  stackWithRoot({{"screenOrientation", c.screenOrientation}});
  drain();
  EXPECT_EQ(orientationName(window_->interfaceOrientation()), orientationName(c.expected));
  bool landscape = isLandscape(c.expected);
  // The size is checked along with the orientation: landscape must make the window wider than
  // tall, so a changed orientation with unchanged bounds fails.
  EXPECT_EQ(window_->bounds().size.width > window_->bounds().size.height, landscape);
}

// From portrait, "landscape" ends in LandscapeLeft although LandscapeRight would be allowed too,
// and "all" leaves a device in LandscapeRight as it is. The unknown word "sideways" isn't an
// error: the upside-down device ends in Portrait.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrientationEnforcementTest,
    ::testing::Values(
        EnforcementCase{"landscape", UIInterfaceOrientation::Portrait, UIInterfaceOrientation::LandscapeLeft},
        EnforcementCase{"landscape_right", UIInterfaceOrientation::Portrait, UIInterfaceOrientation::LandscapeRight},
        EnforcementCase{"portrait_up", UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait},
        EnforcementCase{"all", UIInterfaceOrientation::LandscapeRight, UIInterfaceOrientation::LandscapeRight},
        EnforcementCase{"sideways", UIInterfaceOrientation::PortraitUpsideDown, UIInterfaceOrientation::Portrait},
        EnforcementCase{"default", UIInterfaceOrientation::Portrait, UIInterfaceOrientation::Portrait}));

TEST_F(WindowTraitsTest, ChecksThatRotatingTheDeviceOnlyTurnsIntoAllowedOrientations) {
  stackWithRoot({{"screenOrientation", "landscape"}});
  drain();
  window_->setDeviceOrientation(UIInterfaceOrientation::LandscapeRight);
  EXPECT_EQ(window_->interfaceOrientation(), UIInterfaceOrientation::LandscapeRight);
  // Portrait isn't allowed here, so the interface keeps its last allowed orientation,
  // LandscapeRight, and doesn't fall back to the LandscapeLeft that enforcement picks first.
  window_->setDeviceOrientation(UIInterfaceOrientation::Portrait);
  EXPECT_EQ(window_->interfaceOrientation(), UIInterfaceOrientation::LandscapeRight);
}

TEST_F(WindowTraitsTest, ChecksThatAPushedScreenEnforcesItsOrientationWhenItAppears) {
  PageStackView& stack = stackWithRoot(Value::object());
  mount(stack, makeScreen(3, {{"screenOrientation", "landscape_left"}}), 1);
  settle();
  EXPECT_EQ(window_->interfaceOrientation(), UIInterfaceOrientation::LandscapeLeft);
  unmount(stack, screen(3));
  settle();
  // The device is turned explicitly after the pop, so the test proves that portrait is allowed
  // again, not that the pop alone turns the interface back.
  window_->setDeviceOrientation(UIInterfaceOrientation::Portrait);
  EXPECT_EQ(window_->interfaceOrientation(), UIInterfaceOrientation::Portrait);
}

// The device-control commands, through the registry as zolhost runs them.
class ScreensControlTest : public WindowTraitsTest {
 protected:
  Expected<Value> send(const Value& command) { return control_.send(command); }

  // The harness receives drain() as a callback that captures this fixture. Being a member, it
  // can't outlive the fixture it calls into.
  ControlHarness control_{environment(), window_, [this] { drain(); }};
};

// The message is only a part of the expected error text and is looked up with find(), so wording
// around it may change.
struct CommandErrorCase {
  Value command;
  const char* message;
};

class ScreensControlErrorTest : public ScreensControlTest, public ::testing::WithParamInterface<CommandErrorCase> {};

// No stack is mounted in this test, which is what makes "tapBack" fail with nothing to go back
// from. The ASSERT must come first, because error() is read from the answer afterwards.
TEST_P(ScreensControlErrorTest, ChecksThatBadCommandsAreAnsweredWithAnError) {
  auto answer = send(GetParam().command);
  ASSERT_FALSE(answer.has_value());
  EXPECT_NE(answer.error().message.find(GetParam().message), std::string::npos) << answer.error().message;
}

// A missing "orientation" gets the same message as a bad one, whereas a missing "tag" is told
// apart from a tag that no view has.
INSTANTIATE_TEST_SUITE_P(
    Errors, ScreensControlErrorTest,
    ::testing::Values(CommandErrorCase{Value{{"cmd", "rotate"}, {"orientation", "up"}}, "\"orientation\" must be"},
                      CommandErrorCase{Value{{"cmd", "rotate"}}, "\"orientation\" must be"},
                      CommandErrorCase{Value{{"cmd", "colorScheme"}, {"scheme", "sepia"}}, "\"scheme\" must be"},
                      CommandErrorCase{Value{{"cmd", "tap"}, {"tag", 4242}}, "no view with tag 4242"},
                      CommandErrorCase{Value{{"cmd", "tap"}}, "\"tag\" must be"},
                      CommandErrorCase{Value{{"cmd", "tapBack"}}, "nothing to go back from"}));

TEST_F(ScreensControlTest, ChecksThatRotateAndColorSchemeChangeTheWindow) {
  stackWithRoot(Value::object());
  auto rotated = send({{"cmd", "rotate"}, {"orientation", "landscapeRight"}});
  ASSERT_TRUE(rotated.has_value());
  EXPECT_EQ(*rotated, (Value{{"interfaceOrientation", "landscapeRight"}}));
  // A rotation the screen doesn't allow is still a successful command. The answer carries the
  // orientation the window really has, so it stays at landscapeRight.
  auto upsideDown = send({{"cmd", "rotate"}, {"orientation", "portraitUpsideDown"}});
  ASSERT_TRUE(upsideDown.has_value());
  EXPECT_EQ(*upsideDown, (Value{{"interfaceOrientation", "landscapeRight"}})) << "not allowed on a phone by default";
  ASSERT_TRUE(send({{"cmd", "colorScheme"}, {"scheme", "dark"}}).has_value());
  EXPECT_EQ(window_->userInterfaceStyle(), UIUserInterfaceStyle::Dark);
  // The scheme must reach the controller of the mounted screen as well, not just the window.
  EXPECT_EQ(screen(2).controller()->userInterfaceStyle(), UIUserInterfaceStyle::Dark);
}

// The first expectation is the orientation right after the modal is shown, the second the answer
// to a later request for portrait while it is still up.
struct ModalOrientationCase {
  const char* presentation;
  const char* shownWithModal;
  const char* afterRotatingToPortrait;
};

class ModalOrientationTest : public ScreensControlTest, public ::testing::WithParamInterface<ModalOrientationCase> {
 protected:
  // A failed command returns its error message in place of the orientation, so the comparison in
  // the test prints the reason.
  std::string rotate(const char* orientation) {
    auto answer = send({{"cmd", "rotate"}, {"orientation", orientation}});
    return answer ? (*answer)["interfaceOrientation"].get<std::string>() : answer.error().message;
  }
};

TEST_P(ModalOrientationTest, ChecksThatOnlyAFullScreenModalDecidesTheOrientation) {
  const auto& c = GetParam();
  PageStackView& stack = stackWithRoot(Value::object());
  mount(stack, makeScreen(3, {{"stackPresentation", c.presentation}, {"screenOrientation", "landscape"}}), 1);
  settle();
  EXPECT_EQ(std::string(orientationName(window_->interfaceOrientation())), c.shownWithModal);
  // Going through landscapeRight first makes the portrait request below a real change: under a
  // full-screen modal the answer stays landscapeRight, under a form sheet it becomes portrait.
  EXPECT_EQ(rotate("landscapeRight"), "landscapeRight");
  EXPECT_EQ(rotate("portrait"), c.afterRotatingToPortrait);
  unmount(stack, screen(3));
  settle();
  EXPECT_EQ(rotate("portrait"), "portrait") << "the screen below decides again";
}

// A transparent modal decides the orientation just as a full-screen one does. With "formSheet" and
// "modal" the modal's "landscape" has no effect and the root below stays in charge.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ModalOrientationTest,
    ::testing::Values(ModalOrientationCase{"fullScreenModal", "landscapeLeft", "landscapeRight"},
                      ModalOrientationCase{"transparentModal", "landscapeLeft", "landscapeRight"},
                      ModalOrientationCase{"formSheet", "portrait", "portrait"},
                      ModalOrientationCase{"modal", "portrait", "portrait"}));

TEST_F(ScreensControlTest, ChecksThatTapActivatesTheBackButtonByItsTag) {
  PageStackView& stack = stackWithRoot(Value::object());
  mount(stack, makeScreen(3), 1);
  settle();
  UIButton& back = stack.navigationController().navigationBar().backButton();
  // The button is given a tag of its own so that the command can find it; 77 differs from the tags
  // of the stack and both screens.
  back.setTag(77);
  ASSERT_TRUE(send({{"cmd", "tap"}, {"tag", 77}}).has_value());
  settle();
  EXPECT_EQ(stack.navigationController().viewControllers().size(), 1u);
}

TEST_F(ScreensControlTest, ChecksThatDescribeShowsTheControllerTree) {
  PageStackView& stack = stackWithRoot({{"screenId", "home"}});
  mount(stack, makeScreen(3, {{"stackPresentation", "modal"}}), 1);
  settle();
  Value tree = window_->describeDetails()["viewControllers"];
  // The stack's controller is the first child in the window's tree. The modal is listed under its
  // "presented" key and not as a second child, although it was mounted at index 1 of the stack.
  const Value& nav = tree["children"][0];
  EXPECT_EQ(nav["class"], "NavStackController");
  EXPECT_EQ(nav["stackTag"], 1);
  EXPECT_EQ(nav["children"][0]["screenTag"], 2);
  EXPECT_EQ(nav["children"][0]["screenId"], "home");
  EXPECT_EQ(nav["presented"]["screenTag"], 3);
}

}  // namespace
}  // namespace zol::testing
