// Screen properties: the enumeration tables, their mapping to UIKit values, defaults,
// rejected values and children of the wrong kind.

#include "platform/log.h"
#include "screens/page_container_view.h"
#include "screens/page_controller.h"
#include "screens/screen_properties.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

// Checks how property text becomes typed values and how a screen stores them. The table tests call
// the mapping functions directly, one row per case, including text that no table knows. The screen
// tests build a component with initial props, send a second update and compare the resulting
// properties. Where messages matter, LogCapture is created just before the step under test, so
// that earlier messages are not counted. An unknown value may keep the old one or fall back to a
// default, depending on the property, and the tests pin down which.
struct OrientationCase {
  const char* text;
  UIInterfaceOrientationMask mask;
};

class OrientationTableTest : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationTableTest, ChecksTheMaskOfEachOrientationText) {
  EXPECT_EQ(orientationMaskFor(GetParam().text), GetParam().mask);
}

// "portrait" allows both upright directions, while portrait_up and portrait_down allow one each.
// "default" differs from "all" in leaving out upside down, and unknown text such as "sideways"
// gets the mask of "default".
INSTANTIATE_TEST_SUITE_P(
    Table, OrientationTableTest,
    ::testing::Values(
        OrientationCase{"default", kUIInterfaceOrientationMaskAllButUpsideDown},
        OrientationCase{"all", kUIInterfaceOrientationMaskAll},
        OrientationCase{"portrait", kUIInterfaceOrientationMaskPortrait | kUIInterfaceOrientationMaskPortraitUpsideDown},
        OrientationCase{"portrait_up", kUIInterfaceOrientationMaskPortrait},
        OrientationCase{"portrait_down", kUIInterfaceOrientationMaskPortraitUpsideDown},
        OrientationCase{"landscape", kUIInterfaceOrientationMaskLandscape},
        OrientationCase{"landscape_left", kUIInterfaceOrientationMaskLandscapeLeft},
        OrientationCase{"landscape_right", kUIInterfaceOrientationMaskLandscapeRight},
        OrientationCase{"", kUIInterfaceOrientationMaskAllButUpsideDown},
        OrientationCase{"sideways", kUIInterfaceOrientationMaskAllButUpsideDown}));

struct StatusBarStyleCase {
  const char* text;
  UIUserInterfaceStyle appearance;
  UIStatusBarStyle style;
};

class StatusBarStyleTableTest : public ::testing::TestWithParam<StatusBarStyleCase> {};

TEST_P(StatusBarStyleTableTest, ChecksTheStyleOfEachTextInEachAppearance) {
  EXPECT_EQ(statusBarStyleFor(GetParam().text, GetParam().appearance), GetParam().style);
}

// "auto" contrasts with the appearance, so a light one gets dark content, and "inverted" does the
// opposite. "dark" and "light" are each tried in the appearance where "auto" would give the other
// result, which shows that they ignore it. The unknown "purple" gives the same result as "auto" in
// a light appearance.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusBarStyleTableTest,
    ::testing::Values(StatusBarStyleCase{"dark", UIUserInterfaceStyle::Dark, UIStatusBarStyle::DarkContent},
                      StatusBarStyleCase{"light", UIUserInterfaceStyle::Light, UIStatusBarStyle::LightContent},
                      StatusBarStyleCase{"auto", UIUserInterfaceStyle::Light, UIStatusBarStyle::DarkContent},
                      StatusBarStyleCase{"auto", UIUserInterfaceStyle::Dark, UIStatusBarStyle::LightContent},
                      StatusBarStyleCase{"inverted", UIUserInterfaceStyle::Dark, UIStatusBarStyle::DarkContent},
                      StatusBarStyleCase{"inverted", UIUserInterfaceStyle::Light, UIStatusBarStyle::LightContent},
                      StatusBarStyleCase{"", UIUserInterfaceStyle::Dark, UIStatusBarStyle::LightContent},
                      StatusBarStyleCase{"purple", UIUserInterfaceStyle::Light, UIStatusBarStyle::DarkContent}));

TEST(StatusBarAnimationTable, ChecksThatUnknownAnimationsMeanNone) {
  EXPECT_EQ(statusBarAnimationFor("fade"), UIStatusBarAnimation::Fade);
  EXPECT_EQ(statusBarAnimationFor("slide"), UIStatusBarAnimation::Slide);
  EXPECT_EQ(statusBarAnimationFor("none"), UIStatusBarAnimation::None);
  // Unknown text gives the same result as an explicit "none", not an error.
  EXPECT_EQ(statusBarAnimationFor("wobble"), UIStatusBarAnimation::None);
}

struct AnimationCase {
  const char* text;
  // Whether isCustomAnimation() counts this animation as custom. It is independent of the modal
  // transition in the next field.
  bool custom;
  UIModalTransitionStyle transition;
};

class AnimationTableTest : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(AnimationTableTest, ChecksWhichAnimationsAreCustomAndTheirModalTransition) {
  auto animation = parseStackAnimation(GetParam().text);
  // Parsing can fail, so the result is tested before it is dereferenced below.
  ASSERT_TRUE(animation);
  EXPECT_EQ(isCustomAnimation(*animation), GetParam().custom);
  EXPECT_EQ(modalTransitionStyleFor(*animation), GetParam().transition);
}

// The two columns do not follow each other: "flip" is not custom yet has its own modal transition,
// while "none" is custom and keeps CoverVertical. Direction matters too, as the from_right
// animations are not custom but their from_left counterparts are. CrossDissolve belongs to "fade"
// alone; "fade_from_bottom" stays with CoverVertical.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimationTableTest,
    ::testing::Values(AnimationCase{"default", false, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"slide_from_right", false, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"ios_from_right", false, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"flip", false, UIModalTransitionStyle::FlipHorizontal},
                      AnimationCase{"simple_push", true, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"none", true, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"fade", true, UIModalTransitionStyle::CrossDissolve},
                      AnimationCase{"slide_from_left", true, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"ios_from_left", true, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"slide_from_bottom", true, UIModalTransitionStyle::CoverVertical},
                      AnimationCase{"fade_from_bottom", true, UIModalTransitionStyle::CoverVertical}));

class ScreenPropertyTest : public ScreensTest {};

struct BadValueCase {
  const char* property;
  // Should differ from the property's default, otherwise falling back to the default would look
  // the same as keeping the previous value. "gestureEnabled" starts from false for this reason,
  // since its default is true.
  Value good;
  Value bad;
};

class BadEnumerationTest : public ScreensTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadEnumerationTest, ChecksThatAnUnknownValueKeepsThePreviousOneAndIsLogged) {
  const auto& c = GetParam();
  PageView& screen = makeScreen(2, {{c.property, c.good}});
  // A copy, so the update below cannot change it. The later `after` is a reference to the screen's
  // current properties.
  ScreenProperties before = screen.properties();
  LogCapture capture;
  screen.updateProps({{c.property, c.bad}});
  EXPECT_EQ(capture.count(LogLevel::Error, c.property), 1u);
  // The message must also quote the rejected value as dump() writes it, which works for the number
  // 3 as well as for text.
  EXPECT_TRUE(capture.contains(c.bad.dump()));
  const ScreenProperties& after = screen.properties();
  // All six properties are compared in every row, so a bad value for one must not disturb the
  // others either.
  EXPECT_EQ(after.stackPresentation, before.stackPresentation);
  EXPECT_EQ(after.stackAnimation, before.stackAnimation);
  EXPECT_EQ(after.replaceAnimation, before.replaceAnimation);
  EXPECT_EQ(after.swipeDirection, before.swipeDirection);
  EXPECT_EQ(after.fullScreenSwipeEnabled, before.fullScreenSwipeEnabled);
  EXPECT_EQ(after.gestureEnabled, before.gestureEnabled);
}

// The last two rows have the wrong type, not an unknown word: a number where text is expected, and
// text where a boolean is. "fullScreenSwipeEnabled" itself takes text, so "true" is accepted and
// "yes" is not.
INSTANTIATE_TEST_SUITE_P(
    Values, BadEnumerationTest,
    ::testing::Values(BadValueCase{"stackPresentation", "formSheet", "popover"},
                      BadValueCase{"stackAnimation", "fade", "zoom"},
                      BadValueCase{"replaceAnimation", "push", "slide"},
                      BadValueCase{"swipeDirection", "vertical", "diagonal"},
                      BadValueCase{"fullScreenSwipeEnabled", "true", "yes"},
                      BadValueCase{"stackPresentation", "modal", 3},
                      BadValueCase{"gestureEnabled", false, "no"}));

TEST_F(ScreenPropertyTest, ChecksTheDefaultsOfAFreshScreen) {
  PageView& screen = makeScreen(2, Value::object());
  const ScreenProperties& p = screen.properties();
  EXPECT_EQ(p.stackPresentation, StackPresentation::Push);
  EXPECT_EQ(p.stackAnimation, StackAnimation::Default);
  EXPECT_EQ(p.transitionDuration, 500);
  EXPECT_EQ(p.replaceAnimation, ReplaceAnimation::Pop);
  EXPECT_TRUE(p.gestureEnabled);
  // A third state besides on and off, so a screen that never set the property can be told from one
  // that turned it off.
  EXPECT_EQ(p.fullScreenSwipeEnabled, FullScreenSwipe::Undefined);
  EXPECT_TRUE(p.fullScreenSwipeShadowEnabled);
  // Here and for the corner radius below, -1 is what a screen holds when nothing was set.
  EXPECT_EQ(p.sheetLargestUndimmedDetent, -1);
  EXPECT_EQ(p.sheetCornerRadius, -1);
  EXPECT_TRUE(p.ios26AllowInteractionsDuringTransition);
  // A pushed screen keeps the automatic style; modal kinds such as formSheet replace it.
  EXPECT_EQ(screen.controller()->modalPresentationStyle(), UIModalPresentationStyle::Automatic);
}

TEST_F(ScreenPropertyTest, ChecksThatNullRestoresTheDefault) {
  PageView& screen = makeScreen(2, {{"stackAnimation", "fade"}, {"transitionDuration", 200}, {"gestureEnabled", false}});
  // Null is not treated as a bad value: where an unknown one would keep "fade", null goes back to
  // Default. The duration likewise returns from 200 to 500 and the gesture to true.
  screen.updateProps({{"stackAnimation", nullptr}, {"transitionDuration", nullptr}, {"gestureEnabled", nullptr}});
  EXPECT_EQ(screen.properties().stackAnimation, StackAnimation::Default);
  EXPECT_EQ(screen.properties().transitionDuration, 500);
  EXPECT_TRUE(screen.properties().gestureEnabled);
}

TEST_F(ScreenPropertyTest, ChecksThatAnUnsupportedEdgeEffectIsLoggedAndAutomatic) {
  PageView& screen = makeScreen(2, {{"topScrollEdgeEffect", "hard"}});
  LogCapture capture;
  // Unlike the enumerations above, a bad edge effect does not keep the previous "hard" but becomes
  // Automatic. It is still logged once.
  screen.updateProps({{"topScrollEdgeEffect", "glow"}});
  EXPECT_EQ(screen.properties().topScrollEdgeEffect, ScrollEdgeEffect::Automatic);
  EXPECT_EQ(capture.count(LogLevel::Error, "edge effect"), 1u);
}

TEST_F(ScreenPropertyTest, ChecksThatARegressingActivityStateInAStackIsLoggedAndApplied) {
  PageStackView& stack = makeStack();
  PageView& screen = makeScreen(2);
  // The screen must be in a stack for this check, so it is mounted before its state changes.
  mount(stack, screen, 0);
  settle();
  LogCapture capture;
  // 1.7 is cut to 1, where rounding would give 2. The error is only a report: the new state is
  // applied all the same.
  screen.updateProps({{"activityState", 1.7}});
  EXPECT_EQ(screen.activityState(), 1) << "truncated";
  EXPECT_EQ(capture.count(LogLevel::Error, "activityState"), 1u);
}

TEST_F(ScreenPropertyTest, ChecksThatActivityStateMinusOneIsIgnored) {
  PageView& screen = makeScreen(2, {{"activityState", 1}});
  // Here -1 is no state but a request to leave things as they are, so the earlier 1 survives.
  screen.updateProps({{"activityState", -1}});
  EXPECT_EQ(screen.activityState(), 1);
}

TEST_F(ScreenPropertyTest, ChecksThatStacksAndContainersRefuseOtherChildren) {
  PageStackView& stack = makeStack();
  PageContainerView container(*context_, 9);
  PlainComponentView stranger(*context_, 8, "View");
  LogCapture capture;
  // A refused child is reported with a message naming the kind of parent and is left out of its
  // list of screens; the call itself returns normally.
  stack.mountChild(stranger, 0);
  container.mountChild(stranger, 0);
  EXPECT_TRUE(capture.contains("ScreenStack only accepts children of type Screen"));
  EXPECT_TRUE(capture.contains("ScreenContainer only accepts children of type Screen"));
  EXPECT_TRUE(stack.screens().empty());
  EXPECT_TRUE(container.screens().empty());
}

TEST_F(ScreenPropertyTest, ChecksThatModalKindsMakeTheScreenThePresentationDelegate) {
  PageView& screen = makeScreen(2, {{"stackPresentation", "formSheet"}, {"stackAnimation", "flip"}});
  EXPECT_EQ(screen.controller()->modalPresentationStyle(), UIModalPresentationStyle::FormSheet);
  EXPECT_EQ(screen.controller()->modalTransitionStyle(), UIModalTransitionStyle::FlipHorizontal);
  // The screen has to be the delegate for attempts to dismiss the sheet to reach it. The
  // comparison is by address, so another object of the same type would not pass.
  EXPECT_EQ(screen.controller()->presentationController()->delegate(), &screen);
}

}  // namespace
}  // namespace zol::testing
