// The page bridge on real pages: messages both ways, injected scripts and the
// injected object, history notices, and pages without scripts (enableApplePay).

#include "platform/log.h"
#include "tests/web/web_test_fixture.h"

namespace zol::web::testing {
namespace {

// Loads small pages into a web view and checks what passes between their scripts and the native
// side. Pages answer by posting messages, or through their title where messaging is off, and the
// tests wait for the resulting events before comparing. Waits count from the start of the view, so
// earlier messages are included. This string mixes quotes, backslash, template syntax, line breaks
// and U+2028, which would break or change if it were pasted into a script without proper escaping.
const std::string kAwkward = "q\"uo'te ` ${1+1} \\ back\nline\r\u2028end";

class WebBridgeTest : public WebPageTest {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    // Posts "ready" on load, after its listener was added, so a test that has seen it can send
    // without losing the message.
    page("/bridge/echo",
         "<html><head><title>Echo</title></head><body><script>"
         "window.addEventListener('message', function(e) { window.AppBridge.postMessage('echo:' + e.data) });"
         "window.addEventListener('load', function() {"
         "  window.AppBridge.postMessage('ready');"
         "});"
         "</script></body></html>");
    // Reports the same four facts in the title and, where the handler exists, as messages. The
    // title is set first, so it is there even when messaging is off. The flags are read at load,
    // so injected scripts must have run by then.
    page("/bridge/report",
         "<html><head><title>Report</title></head><body><script>"
         "window.addEventListener('load', function() {"
         "  var bridge = window.AppBridge;"
         "  var report = ['bridge:' + typeof bridge,"
         "    'object:' + (bridge && bridge.injectedObjectJson ? bridge.injectedObjectJson() : 'none'),"
         "    'after:' + (window.afterRan ? 'ran' : 'no'), 'before:' + (window.beforeRan ? 'ran' : 'no')];"
         "  document.title = report.join('|');"
         "  var handler = window.webkit.messageHandlers.AppBridge;"
         "  if (handler) report.forEach(function(t) { handler.postMessage(t) });"
         "});"
         "</script></body></html>");
  }
};

TEST_F(WebBridgeTest, checksThatPageMessagesArriveAsTheirTextConversion) {
  page("/bridge/post",
       "<html><body><script>"
       "window.addEventListener('load', function() {"
       "  window.AppBridge.postMessage(" + Value(kAwkward).dump() + ");"
       "  window.AppBridge.postMessage({a: 1});"
       "  window.AppBridge.postMessage(42);"
       "});</script></body></html>");
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/bridge/post")}});
  ASSERT_TRUE(waitForMessages(3));
  // Objects and numbers arrive as JavaScript's own string conversion, not as JSON.
  EXPECT_EQ(messages(), (std::vector<std::string>{kAwkward, "[object Object]", "42"}));
  EXPECT_EQ(events("onMessage")[0]["url"], world.server().url("/bridge/post"));
}

TEST_F(WebBridgeTest, checksThatSentMessagesReachThePageUnchanged) {
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/bridge/echo")}});
  ASSERT_TRUE(waitForMessages(1));
  // The empty text must still be delivered, giving a bare "echo:", and the closing script tag must
  // not end anything early.
  for (const std::string& text : {kAwkward, std::string(), std::string("</script><b>")}) view->sendPageMessage(text);
  // One "ready" and three echoes.
  ASSERT_TRUE(waitForMessages(4));
  EXPECT_EQ(messages(), (std::vector<std::string>{"ready", "echo:" + kAwkward, "echo:", "echo:</script><b>"}));
}

TEST_F(WebBridgeTest, checksThatInjectedScriptsAndTheInjectedObjectReachThePage) {
  view = world.makeView(Value{{"messagingEnabled", true},
                              {"injectedJavaScript", "window.afterRan = !!window.AppBridge;"},
                              {"injectedJavaScriptBeforeContentLoaded", "window.beforeRan = true;"},
                              {"injectedJavaScriptObject", kAwkward},
                              {"newSource", source("/bridge/report")}});
  ASSERT_TRUE(waitForMessages(4));
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"bridge:object", "object:" + kAwkward, "after:ran", "before:ran"}));
}

// With messaging off, the script for before the content still runs, while the after-load script,
// the bridge object and the injected object are all absent.
TEST_F(WebBridgeTest, checksThatTheAfterLoadScriptNeedsMessaging) {
  view = world.makeView(Value{{"injectedJavaScript", "window.afterRan = true;"},
                              {"injectedJavaScriptBeforeContentLoaded", "window.beforeRan = true;"},
                              {"newSource", source("/bridge/report")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], "bridge:undefined|object:none|after:no|before:ran");
  EXPECT_TRUE(messages().empty());
}

// The page posts through the WebKit handler directly, which still exists here although
// window.AppBridge is undefined. It does so in a timeout after its pushState, so the history
// change has already happened when the message arrives.
TEST_F(WebBridgeTest, checksThatApplePayPagesGetNoScriptsAndNoEvaluation) {
  page("/bridge/history",
       "<html><body><script>window.addEventListener('load', function() {"
       "  history.pushState({}, '', '#pushed');"
       "  setTimeout(function() {"
       "    window.webkit.messageHandlers.AppBridge.postMessage('done:' + typeof window.AppBridge);"
       "  }, 0);"
       "});</script></body></html>");
  view = world.makeView(Value{{"messagingEnabled", true},
                              {"enableApplePay", true},
                              {"injectedJavaScriptBeforeContentLoaded", "window.beforeRan = true;"},
                              {"newSource", source("/bridge/history")}});
  ASSERT_TRUE(waitForMessages(1));
  // Waits for the navigation's own finish, so that the count at the end has a settled starting
  // point.
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_EQ(messages(), std::vector<std::string>{"done:undefined"});
  LogCapture capture;
  view->evaluateScript("1");
  view->sendPageMessage("hello");
  // One warning for the evaluation and one for the sent message: both are refused.
  EXPECT_EQ(capture.count(LogLevel::Warning, "Cannot run javascript when apple pay is enabled"), 2u);
  // Only the navigation's own finish: the pushState went unnoticed.
  EXPECT_EQ(events("onLoadingFinish").size(), 1u);
}

// Three finishes are expected: the navigation itself, then one each for pushState and
// replaceState. Messaging is not enabled here, so these notices do not depend on it.
TEST_F(WebBridgeTest, checksThatHistoryChangesReportLoadingFinish) {
  page("/bridge/push",
       "<html><body><script>window.addEventListener('load', function() {"
       "  history.pushState({}, '', '#one');"
       "  history.replaceState({}, '', '#two');"
       "});</script></body></html>");
  view = world.makeView(Value{{"newSource", source("/bridge/push")}});
  ASSERT_TRUE(waitFor("onLoadingFinish", 3));
  auto finishes = events("onLoadingFinish");
  EXPECT_EQ(finishes[1]["navigationType"], "other");
  EXPECT_EQ(finishes[2]["navigationType"], "other");
}

TEST_F(WebBridgeTest, checksThatEvaluationErrorsAreLogged) {
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/bridge/echo")}});
  ASSERT_TRUE(waitForMessages(1));
  // Has to exist before the script is evaluated, or the error could be logged unseen.
  LogCapture capture;
  view->evaluateScript("throw new Error('broken')");
  // The result of an evaluation arrives later, so the loop runs until the log line appears. Its
  // text names injectedJavaScript for direct evaluations as well.
  ASSERT_TRUE(world.runUntil([&] { return capture.contains("Error evaluating injectedJavaScript"); }));
}

}  // namespace
}  // namespace zol::web::testing
