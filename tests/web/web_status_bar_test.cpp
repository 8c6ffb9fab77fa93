// The status bar put back around window changes (full-screen video and any other
// window): what a web content view captured when it was made returns when a window
// appears or disappears, unless the view leaves the status bar alone.

#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/control_harness.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"
#include "web/web_content_view.h"

namespace zol::web {
namespace {

enum class WindowChange { Shown, Hidden };

// The expected style and hidden flag describe the whole bar after the window change, while
// expectChange says whether the bar's change count must have grown.
struct RestorationCase {
  const char* name;
  bool autoManage;
  WindowChange change;
  UIStatusBarStyle expectedStyle;
  bool expectedHidden;
  bool expectChange;
};

// Members are built in declaration order: the environment comes first because the context and the
// application take it. The constructor body then sets a light, visible bar before a test can call
// makeView, so that is the state a view captures.
class StatusBarRestorationTest : public ::testing::TestWithParam<RestorationCase> {
 protected:
  StatusBarRestorationTest() {
    // The application's bar when the view is made ...
    application.setStatusBarStyle(UIStatusBarStyle::LightContent, false);
    application.setStatusBarHidden(false, false);
  }
  std::unique_ptr<WebContentView> makeView(const Value& props) {
    auto view = std::make_unique<WebContentView>(context, 7);
    view->updateProps(props);
    return view;
  }
  // ... and what a full-screen player leaves behind.
  void disturbStatusBar() {
    // Both values differ from the captured ones, so a test can tell for the style and the hidden
    // flag separately whether each was put back.
    application.setStatusBarStyle(UIStatusBarStyle::DarkContent, false);
    application.setStatusBarHidden(true, false);
  }

  TestEnvironment test;
  RecordingComponentContext context{test.environment()};
  UIApplication application{test.environment(), std::make_shared<SingleWindowAppDelegate>(nullptr)};
  // A system alert, say: any window other than the application's own.
  UIWindow otherWindow{Rect{{0, 0}, {393, 852}}};
};

TEST_P(StatusBarRestorationTest, checksThatWindowChangesRestoreTheCapturedStatusBar) {
  const auto& param = GetParam();
  auto view = makeView(Value{{"autoManageStatusBarEnabled", param.autoManage}});
  // A window must be visible before it can be hidden. It is shown before the bar is disturbed,
  // because showing it also restores the style and would otherwise mix with the effect of hiding
  // it.
  if (param.change == WindowChange::Hidden) otherWindow.makeKeyAndVisible();
  disturbStatusBar();
  // The count is taken after the set-up, so only changes caused by the window change below are
  // measured.
  int changesBefore = application.statusBar().changeCount;

  if (param.change == WindowChange::Shown)
    otherWindow.makeKeyAndVisible();
  else
    otherWindow.setHidden(true);

  const ApplicationStatusBar& bar = application.statusBar();
  EXPECT_EQ(bar.style, param.expectedStyle);
  EXPECT_EQ(bar.hidden, param.expectedHidden);
  EXPECT_EQ(bar.changeCount > changesBefore, param.expectChange);
  if (param.expectChange) {
    EXPECT_TRUE(bar.lastChangeAnimated);
  }
}

// For shownRestoresStyle the view captures light and visible, the disturbance makes the bar dark
// and hidden, and showing the window brings back light but leaves it hidden. Hiding the window
// instead gives light and visible. With the switch off, both cases stay dark and hidden with no
// change counted.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusBarRestorationTest,
    ::testing::Values(
        // Showing a window restores the style only; the hidden flag stays as it was.
        RestorationCase{"shownRestoresStyle", true, WindowChange::Shown, UIStatusBarStyle::LightContent, true, true},
        RestorationCase{"hiddenRestoresBoth", true, WindowChange::Hidden, UIStatusBarStyle::LightContent, false, true},
        RestorationCase{"shownLeftAlone", false, WindowChange::Shown, UIStatusBarStyle::DarkContent, true, false},
        RestorationCase{"hiddenLeftAlone", false, WindowChange::Hidden, UIStatusBarStyle::DarkContent, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The view is made with the switch off and gets it turned on only after the bar was disturbed. The
// light style still returns, so the capture happens whatever the switch says, and the switch
// counts at the moment the window changes.
TEST_F(StatusBarRestorationTest, checksThatTheSwitchIsReadWhenTheWindowChanges) {
  auto view = makeView(Value{{"autoManageStatusBarEnabled", false}});
  disturbStatusBar();
  view->updateProps(Value{{"autoManageStatusBarEnabled", true}});
  otherWindow.makeKeyAndVisible();
  EXPECT_EQ(application.statusBar().style, UIStatusBarStyle::LightContent);
}

TEST(StatusBarRestorationWithoutApplicationTest, checksThatAViewMadeWithoutAnApplicationCapturesTheDefaults) {
  TestEnvironment test;
  RecordingComponentContext context{test.environment()};
  // An application left over from elsewhere would give the view a real bar to capture, and the
  // defaults would not be tested.
  ASSERT_EQ(UIApplication::shared(), nullptr);
  WebContentView view(context, 7);
  UIApplication application{test.environment(), std::make_shared<SingleWindowAppDelegate>(nullptr)};
  // These values come after the view was made, so they must not be what it restores: the bar ends
  // up with the default style and visible instead of light and hidden.
  application.setStatusBarStyle(UIStatusBarStyle::LightContent, false);
  application.setStatusBarHidden(true, false);
  UIWindow window{Rect{{0, 0}, {393, 852}}};
  window.makeKeyAndVisible();
  // Both steps are needed, since showing a window restores the style alone and hiding it restores
  // the hidden flag too.
  window.setHidden(true);
  EXPECT_EQ(application.statusBar().style, UIStatusBarStyle::Default);
  EXPECT_FALSE(application.statusBar().hidden);
}

TEST_F(StatusBarRestorationTest, checksThatTheObservationEndsWithTheView) {
  auto view = makeView(Value::object());
  disturbStatusBar();
  int changesBefore = application.statusBar().changeCount;
  // The view goes away before the window changes, so an observation that outlived it would show up
  // as a higher change count or a light style.
  view.reset();
  otherWindow.makeKeyAndVisible();
  otherWindow.setHidden(true);
  EXPECT_EQ(application.statusBar().changeCount, changesBefore);
  EXPECT_EQ(application.statusBar().style, UIStatusBarStyle::DarkContent);
}

}  // namespace
}  // namespace zol::web
