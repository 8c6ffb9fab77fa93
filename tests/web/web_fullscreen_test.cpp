// A page element going full screen on real WebKit: it is shown in a window of its
// own, and the status bar comes back as the view found it when that window appears
// and goes.

#include "tests/web/web_test_fixture.h"

namespace zol::web::testing {
namespace {

// Tells that a full-screen window came or went by counting the window notifications that name
// WebFullscreenWindow, so other windows don't disturb the counts.
class WebFullscreenTest : public WebPageTest {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    page("/fullscreen/video",
         "<html><head><title>Video</title></head><body style=\"margin:0\">"
         "<div id=\"stage\" style=\"width:100px;height:50px;background:black\"></div>"
         "<button id=\"go\" style=\"display:block;height:100px\" "
         "onclick=\"document.getElementById('stage').requestFullscreen()\">full screen</button>"
         "</body></html>");
    // Builds an observer for one counter. The counter is held by reference, so it must be a member
    // of the fixture and not a local of SetUp().
    auto count = [](int& counter) {
      return [&counter](const Notification& notification) {
        if (notification.userInfo["window"] == "WebFullscreenWindow") ++counter;
      };
    };
    auto& center = world.environment().notificationCenter;
    shownObservation = center.addObserver(std::string(kUIWindowDidBecomeVisibleNotification), count(shown));
    hiddenObservation = center.addObserver(std::string(kUIWindowDidBecomeHiddenNotification), count(hidden));
  }
  // The status bar belongs to the application and not to the view, so it is put back to the
  // default style and made visible once the base class has torn down.
  void TearDown() override {
    WebPageTest::TearDown();
    world.application().setStatusBarStyle(UIStatusBarStyle::Default, false);
    world.application().setStatusBarHidden(false, false);
  }
  // Uses a click because a page may request full screen only in answer to a user's action. It
  // waits for a count of exactly 1, so it works once per test.
  void enterFullscreen() {
    auto clicked = world.control(Value{{"cmd", "click"}, {"tag", view->tag()}, {"selector", "#go"}});
    ASSERT_TRUE(clicked) << clicked.error().message;
    ASSERT_TRUE(world.runUntil([&] { return shown == 1; })) << "no full-screen window";
  }

  int shown = 0;
  int hidden = 0;
  // Declared after the counters, so the observations are destroyed before the counters they write
  // to.
  NotificationCenter::Observation shownObservation;
  NotificationCenter::Observation hiddenObservation;
};

TEST_F(WebFullscreenTest, checksThatAFullscreenElementShowsAWindowAndTheStatusBarComesBack) {
  UIApplication& application = world.application();
  // Set before the view is made: this is the style the view finds and must bring back later.
  application.setStatusBarStyle(UIStatusBarStyle::LightContent, false);
  view = world.makeView(Value{{"newSource", source("/fullscreen/video")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // What a player would leave behind.
  application.setStatusBarStyle(UIStatusBarStyle::DarkContent, false);
  application.setStatusBarHidden(true, false);

  enterFullscreen();
  // When the window appears only the style is restored. The bar stays hidden until the window
  // goes.
  EXPECT_EQ(application.statusBar().style, UIStatusBarStyle::LightContent);
  EXPECT_TRUE(application.statusBar().hidden);

  // The trailing true makes the script end in a plain value rather than the promise from
  // exitFullscreen().
  view->evaluateScript("document.exitFullscreen(); true");
  ASSERT_TRUE(world.runUntil([&] { return hidden == 1; })) << "the full-screen window stayed";
  EXPECT_EQ(application.statusBar().style, UIStatusBarStyle::LightContent);
  EXPECT_FALSE(application.statusBar().hidden);
  // Every change made by the test itself is unanimated, so an animated last change must be the one
  // made when the window went.
  EXPECT_TRUE(application.statusBar().lastChangeAnimated);
  EXPECT_EQ(shown, 1);
}

TEST_F(WebFullscreenTest, checksThatTheWindowGoesWithTheInnerWebView) {
  view = world.makeView(Value{{"newSource", source("/fullscreen/video")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  enterFullscreen();
  // The count is checked right after the call with no waiting, so the window has to be gone by the
  // time prepareForRecycle() returns.
  view->prepareForRecycle();
  EXPECT_EQ(hidden, 1);
}

}  // namespace
}  // namespace zol::web::testing
