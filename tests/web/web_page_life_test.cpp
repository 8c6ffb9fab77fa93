// Cookies shared with the application, page dialogs answered through device control,
// web-process termination and recycling, on real pages.

#include <chrono>

#include "platform/log.h"
#include "platform/uikit/ui_alert_controller.h"
#include "tests/web/web_test_fixture.h"
#include "web/http_cookie_storage.h"
#include "web/legacy_web_view_registration.h"

namespace zol::web::testing {
namespace {

// Exercises what happens around a page on a real web view: cookies passing between page and
// application, dialogs answered by command, an ended web process, recycling and commands sent by
// tag. Pages report what they saw by posting to window.AppBridge, which is why those tests switch
// messagingEnabled on. Tests act from outside through world.control or the view itself, then wait
// for the resulting message, event or alert. The cookie storage and the presented alert are
// reached through the world, not through the view under test.
class WebPageLifeTest : public WebPageTest {
 protected:
  UIAlertController* shownAlert() {
    // Null covers two cases: nothing is presented, or the topmost controller is not an alert.
    // Callers can therefore poll it both for an alert appearing and for it going away.
    return dynamic_cast<UIAlertController*>(world.window().topPresentedViewController());
  }
  HTTPCookieStorage& cookieStorage() { return HTTPCookieStorage::sharedStorage(world.environment().container); }
  bool storageHas(const std::string& name) {
    auto cookies = cookieStorage().cookies();
    // Fetches the cookies afresh at each call, so it can serve as a condition for runUntil.
    return std::any_of(cookies.begin(), cookies.end(), [&](const HTTPCookie& cookie) { return cookie.name == name; });
  }
};

TEST_F(WebPageLifeTest, checksThatCookiesAreSharedIntoThePageAndBack) {
  HTTPCookie fromApp;
  fromApp.name = "fromApp";
  fromApp.value = "1";
  // Has to match the host in the test server's URLs, or the page would not see the cookie. The
  // port plays no part in cookie matching.
  fromApp.domain = "127.0.0.1";
  fromApp.expires =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
      3600;
  // Stored before the view is made, so that the cookie is there to be shared with the very first
  // load.
  cookieStorage().setCookie(fromApp);
  // The page reads its cookies before changing them, so the message holds just what was shared in,
  // and sorting makes the text independent of cookie order. It then sets fromPage and deletes
  // fromApp with max-age=0. The message is posted last, so both changes have been made once the
  // test receives it.
  page("/life/cookies",
       "<html><body><script>window.addEventListener('load', function() {"
       "  var seen = document.cookie.split('; ').sort().join(' ');"
       "  document.cookie = 'fromPage=2; path=/; max-age=3600';"
       "  document.cookie = 'fromApp=; path=/; max-age=0';"
       "  window.AppBridge.postMessage(seen);"
       "});</script></body></html>");
  // The source's cookie header is written like a Set-Cookie value, with a path and a lifetime, and
  // has to become a real cookie that the page's script can read.
  view = world.makeView(Value{
      {"sharedCookiesEnabled", true},
      {"messagingEnabled", true},
      {"newSource",
       {{"uri", world.server().url("/life/cookies")},
        {"headers", Value::array({{{"name", "cookie"}, {"value", "viaHeader=3; Path=/; Max-Age=3600"}}})}}}});
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(messages()[0], "fromApp=1 viaHeader=3");
  // The page's cookie reaches the application's storage some time after the script ran, so the
  // message alone is not enough to go on.
  ASSERT_TRUE(world.runUntil([&] { return storageHas("fromPage"); })) << "the page's cookie never reached the app";
  // Deleting in the page does not delete from the application's storage.
  EXPECT_TRUE(storageHas("fromApp"));
}

struct DialogCase {
  // Also forms the page's path and the generated test name, so it must be unique and made of
  // letters, digits or underscores.
  std::string name;
  std::string script;  // posts its result with `post`
  Value answer;        // the device-control command's fields
  std::string message;
  // In the order shown. The command's button number is an index into this list.
  std::vector<std::string> buttons;
  // The result after String() in the page, so false arrives as "false" and null as "null".
  std::string expected;
};

class WebDialogTest : public WebPageLifeTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(WebDialogTest, checksThatAPersonAnswersPageDialogs) {
  const auto& param = GetParam();
  // The zero timeout lets the load handler return before the dialog blocks the page's script.
  page("/life/dialog/" + param.name,
       "<html><body><script>var post = function(t) { window.AppBridge.postMessage(String(t)) };"
       "window.addEventListener('load', function() { setTimeout(function() {" +
           param.script + "}, 0) });</script></body></html>");
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/life/dialog/" + param.name)}});
  // The script stands still while the alert is up, so its message cannot arrive before the command
  // below answers it.
  ASSERT_TRUE(world.runUntil([&] { return shownAlert() != nullptr; })) << "no alert was presented";
  EXPECT_EQ(shownAlert()->title(), "");
  EXPECT_EQ(shownAlert()->message(), param.message);
  std::vector<std::string> titles;
  for (const auto& action : shownAlert()->actions()) titles.push_back(action.title);
  EXPECT_EQ(titles, param.buttons);

  // The parameter is const and shared, so the command name is added to a copy.
  Value command = param.answer;
  command["cmd"] = "alert";
  auto answered = world.control(command);
  ASSERT_TRUE(answered) << answered.error().message;
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(messages()[0], param.expected);
  // The result may be posted before the alert has left the screen. Waiting here keeps it from
  // being taken for the next test's alert.
  ASSERT_TRUE(world.runUntil([&] { return shownAlert() == nullptr; }));
}

// Button 0 is Ok and button 1 is Cancel. A prompt answered without a text field keeps its default,
// "Ann", while a typed text replaces it, quotes included. Cancelling gives false for confirm and
// null for prompt.
INSTANTIATE_TEST_SUITE_P(
    Table, WebDialogTest,
    ::testing::Values(DialogCase{"alert", "alert('Hello'); post('after');", {{"button", 0}}, "Hello", {"Ok"}, "after"},
                      DialogCase{"confirmOk", "post(confirm('Sure?'));", {{"button", 0}}, "Sure?", {"Ok", "Cancel"},
                                 "true"},
                      DialogCase{"confirmCancel", "post(confirm('Sure?'));", {{"button", 1}}, "Sure?",
                                 {"Ok", "Cancel"}, "false"},
                      DialogCase{"promptTyped", "post(prompt('Name?', 'Ann'));", {{"button", 0}, {"text", "Bo \"B\""}},
                                 "Name?", {"Ok", "Cancel"}, "Bo \"B\""},
                      DialogCase{"promptDefault", "post(prompt('Name?', 'Ann'));", {{"button", 0}}, "Name?",
                                 {"Ok", "Cancel"}, "Ann"},
                      DialogCase{"promptCancel", "post(prompt('Name?', 'Ann'));", {{"button", 1}}, "Name?",
                                 {"Ok", "Cancel"}, "null"}),
    [](const auto& info) { return info.param.name; });

TEST_F(WebPageLifeTest, checksThatDeviceControlRefusesCommandsWithoutATarget) {
  // Three ways to miss a target: no alert on screen, a tag that belongs to no view, and a tag that
  // is a string instead of a number.
  EXPECT_FALSE(world.control(Value{{"cmd", "alert"}, {"button", 0}}));
  EXPECT_FALSE(world.control(Value{{"cmd", "terminateWebProcess"}, {"tag", 99999}}));
  EXPECT_FALSE(world.control(Value{{"cmd", "click"}, {"tag", "seven"}, {"selector", "a"}}));
}

TEST_F(WebPageLifeTest, checksThatAnEndedWebProcessIsReportedAndNotReloaded) {
  page("/life/plain", "<html><head><title>Plain</title></head></html>");
  view = world.makeView(Value{{"newSource", source("/life/plain")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  LogCapture capture;
  ASSERT_TRUE(world.control(Value{{"cmd", "terminateWebProcess"}, {"tag", view->tag()}}));
  ASSERT_TRUE(waitFor("onContentProcessDidTerminate"));
  EXPECT_EQ(capture.count(LogLevel::Warning, "Webview Process Terminated"), 1u);
  // Still the single finish from the first load: the view reports the ended process and leaves
  // reloading to the application.
  EXPECT_EQ(events("onLoadingFinish").size(), 1u);

  view->refreshPage();
  // The first finish is still recorded, so the reload shows up as the second one.
  ASSERT_TRUE(waitFor("onLoadingFinish", 2)) << "refreshPage did not bring the page back";
}

TEST_F(WebPageLifeTest, checksThatRecyclingTearsDownAndTheNextPlacementLoadsAgain) {
  page("/life/recycled", "<html><head><title>Recycled</title></head></html>");
  view = world.makeView(Value{{"newSource", source("/life/recycled")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  view->view().removeFromSuperview();
  view->prepareForRecycle();
  // Recycling drops the inner web view at once, while the outer component and its tag live on, so
  // events can still be read by tag.
  EXPECT_EQ(view->innerWebView(), nullptr);
  auto terminations = events("onContentProcessDidTerminate");
  ASSERT_EQ(terminations.size(), 1u);
  // With no inner web view left to ask, each field has its empty value: no URL, no title, not
  // loading and no history either way.
  EXPECT_EQ(terminations[0], (Value{{"url", ""}, {"loading", false}, {"title", ""}, {"canGoBack", false},
                                    {"canGoForward", false}, {"lockIdentifier", 0}}));
  // Commands without an inner web view do nothing.
  view->stepBack();
  view->evaluateScript("1");

  // No properties are set again. Putting the view back into the window has to create a new inner
  // web view and load the source it still remembers.
  world.window().rootViewController()->view().addSubview(view->viewPointer());
  ASSERT_TRUE(waitFor("onLoadingFinish", 2));
  EXPECT_EQ(events("onLoadingFinish")[1]["title"], "Recycled");
}

TEST_F(WebPageLifeTest, checksThatTagCommandsReachOnlyWebContentViews) {
  page("/life/tagged", "<html><head><title>Tagged</title></head></html>");
  view = world.makeView(Value{{"newSource", source("/life/tagged")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // A component of another kind, registered under its own tag, so that a command can be sent to
  // the wrong type of view.
  PlainComponentView other(world.context(), 4242, "PageView");
  world.context().registerComponent(&other);
  LogCapture capture;
  runTagCommand(world.context(), 4242, "refreshPage", {});
  // Follows the misdirected command on purpose: the error it logs must not keep a valid command
  // from working.
  runTagCommand(world.context(), view->tag(), "refreshPage", {});
  ASSERT_TRUE(waitFor("onLoadingFinish", 2)) << "the tag command did not reload the page";
  // The context was given the address of a local, so the entry has to go before that object does.
  world.context().unregisterComponent(4242);
  EXPECT_EQ(capture.count(LogLevel::Error, "expecting WebContentView, got: PageView"), 1u);
}

}  // namespace
}  // namespace zol::web::testing
