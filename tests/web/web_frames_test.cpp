// Frames on real pages: which frame each navigation and each page message comes from.

#include <algorithm>

#include "tests/web/web_test_fixture.h"

namespace zol::web::testing {
namespace {

// Quotes and escapes the text, so iframe becomes "iframe" with its double quotes. The result is
// pasted both into scripts as a string literal and into HTML as an attribute value.
std::string jsonText(const std::string& text) { return Value(text).dump(); }

// A page that tells the application it loaded, through the handler every frame sees.
std::string reportingPage(const std::string& title) {
  // The message carries the title, so a test can tell by the text which page loaded: ?title=Next
  // reports loaded:Next. It is sent on the load event, which makes it a sign that the frame has
  // finished showing its new page.
  return "<html><head><title>" + title + "</title></head><body>" + title +
         "<script>window.addEventListener('load', function() {"
         "  window.webkit.messageHandlers.AppBridge.postMessage('loaded:' + document.title);"
         "});</script></body></html>";
}

// Serves the pages that the frame tests share and reads back what the view reported. The helpers
// filter the recorded events by URL or message text, because the events of the top page and its
// frames land in the same lists.
class WebFramesTest : public WebPageTest {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    auto& server = world.server().server();
    server.Get("/frames/page", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(reportingPage(request.get_param_value("title")), "text/html");
    });
    // The form field named word holds hello, so the page that comes back reports loaded:Posted
    // hello. That text also proves the form body reached the server.
    server.Post("/frames/posted", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(reportingPage("Posted " + request.get_param_value("word")), "text/html");
    });
    // The target arrives percent-encoded, so that its own ? and = stay part of `to`:
    // %2Fframes%2Fpage%3Ftitle%3DRedirected is decoded to /frames/page?title=Redirected.
    server.Get("/frames/redirect", [](const httplib::Request& request, httplib::Response& response) {
      response.set_redirect(request.get_param_value("to"));
    });
    // The form's target is the iframe's name, so pressing the button in the top page navigates the
    // frame. The zero margin and fixed size put the frame at the top left corner, 300 by 200
    // pixels, where clicks can be aimed at it.
    page("/frames/outer",
         "<html><head><title>Outer</title></head><body style=\"margin:0\">"
         "<iframe name=\"inner\" src=\"/frames/inner\" style=\"width:300px;height:200px;border:0;display:block\">"
         "</iframe>"
         "<form method=\"post\" action=\"/frames/posted\" target=\"inner\"><input name=\"word\" value=\"hello\">"
         "<button id=\"send\">send</button></form></body></html>");
    page("/frames/inner",
         "<html><body style=\"margin:0\"><a id=\"next\" href=\"/frames/page?title=Next\" "
         "style=\"display:block;height:100px\">next</a></body></html>");
    // Moves on as soon as its script runs, so the frame makes a second navigation without a click.
    page("/frames/self-moving", "<html><body><script>location.href = '/frames/page?title=Moved';</script></body></html>");
    page("/frames/scripted-outer",
         "<html><head><title>Outer</title></head><body><iframe src=\"/frames/self-moving\"></iframe></body></html>");
    page("/frames/redirecting-outer",
         "<html><head><title>Outer</title></head><body>"
         "<iframe src=\"/frames/redirect?to=%2Fframes%2Fpage%3Ftitle%3DRedirected\"></iframe></body></html>");
    page("/frames/showing-outer",
         "<html><head><title>Outer</title></head><body><iframe src=\"/frames/page?title=Shown\"></iframe>"
         "</body></html>");
  }

  // Clicks with real pointer events the centre of `selector` in the same-origin frame
  // `frame`, or the frame's own centre when `selector` is empty.
  void clickInFrame(const std::string& frame, const std::string& selector) {
    // The script runs in the top page and returns a point in that page's coordinates. It starts
    // from the centre of the frame: for a 300 by 200 frame at the top left corner, that is 150,
    // 100.
    std::string script = "(function(){var f=document.querySelector(" + jsonText(frame) +
                         ");var b=f.getBoundingClientRect();var x=b.left+f.clientWidth/2,y=b.top+f.clientHeight/2;";
    // An element's box is measured from the corner of its own frame, so the frame's offset is
    // added. The #next link is 300 wide and 100 high, which gives 150, 50. This step reads
    // contentDocument, which is null for a frame of another origin, so such a frame has to be
    // clicked with an empty selector.
    if (!selector.empty())
      script += "var r=f.contentDocument.querySelector(" + jsonText(selector) +
                ").getBoundingClientRect();x=b.left+r.left+r.width/2;y=b.top+r.top+r.height/2;";
    script += "return {x:x,y:y};})()";
    // The optional stays empty until the callback has run, while the Expected inside it tells
    // whether the script succeeded. A selector that matches nothing makes the script throw, and
    // this ends in the failure below instead of a click at a wrong place.
    std::optional<Expected<Value>> point;
    view->innerWebView()->evaluateJavaScript(script, [&](Expected<Value> result) { point = std::move(result); });
    ASSERT_TRUE(world.runUntil([&] { return point.has_value(); }));
    ASSERT_TRUE(*point && (*point)->is_object()) << "no such element";
    view->innerWebView()->clickAt((**point)["x"].get<double>(), (**point)["y"].get<double>());
  }

  // Compares whole URLs, query included, and keeps the order of the events, so the last element is
  // the latest ask.
  std::vector<Value> asksFor(const std::string& url) {
    std::vector<Value> found;
    for (const auto& ask : events("onShouldStartLoadWithRequest"))
      if (ask["url"] == url) found.push_back(ask);
    return found;
  }
  // Looks for the text anywhere among the messages, because the order in which a page and its
  // frame report is not fixed.
  bool waitForMessage(const std::string& data) {
    return world.runUntil([&] {
      auto all = messages();
      return std::find(all.begin(), all.end(), data) != all.end();
    });
  }
  // Gives the whole event of the first message with this text, or null when there is none, so that
  // a test can check the URL that came with it.
  Value messageEvent(const std::string& data) {
    for (const auto& event : events("onMessage"))
      if (event["data"] == data) return event;
    return nullptr;
  }
  std::vector<std::string> startedURLs() {
    std::vector<std::string> urls;
    for (const auto& start : events("onLoadingStart")) urls.push_back(start["url"].get<std::string>());
    return urls;
  }
};

// ByItself means that the test does nothing: the frame's page moves on by script, or the server
// redirects it.
enum class FrameMove { ByItself, LinkClickedInside, FormPostedInto };

// For a redirect, `path` is where the frame lands and not the address in its src attribute. The
// same path is expected in the ask and in the message event.
struct FrameNavigationCase {
  const char* name;
  const char* outer;
  FrameMove move;
  const char* path;                         // where the frame goes
  const char* navigationType;
  const char* loaded;                       // what the frame's new page reports
};

class WebFrameNavigationTest : public WebFramesTest, public ::testing::WithParamInterface<FrameNavigationCase> {};

// A frame's navigation must be asked about with isTopFrame false and the outer page as main
// document, and must leave the top page's start events and navigation state untouched.
TEST_P(WebFrameNavigationTest, checksThatAFramesNavigationIsReportedAsNotTheTopFrames) {
  const auto& param = GetParam();
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source(param.outer)}});
  // A click needs the outer page and its frame in place, since the click point is measured from
  // the layout.
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  if (param.move == FrameMove::LinkClickedInside) clickInFrame("iframe", "#next");
  if (param.move == FrameMove::FormPostedInto) {
    auto clicked = world.control(Value{{"cmd", "click"}, {"tag", view->tag()}, {"selector", "#send"}});
    ASSERT_TRUE(clicked) << clicked.error().message;
  }
  // This message is sent only after the new page has loaded in the frame, so by now the events
  // about its navigation have been recorded and can be counted.
  ASSERT_TRUE(waitForMessage(param.loaded)) << "the frame never showed its new page";

  std::string outer = world.server().url(param.outer);
  auto asks = asksFor(world.server().url(param.path));
  // Exactly one ask may carry the final URL. The frame's first address is a different URL and is
  // not counted here.
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0]["isTopFrame"], false);
  EXPECT_EQ(asks[0]["mainDocumentURL"], outer);
  EXPECT_EQ(asks[0]["navigationType"], param.navigationType);
  EXPECT_EQ(startedURLs(), std::vector<std::string>{outer}) << "only the page itself started";
  EXPECT_EQ(view->navigationState()["url"], outer);
  // The message names the frame's page, while the navigation state above still names the outer
  // one.
  EXPECT_EQ(messageEvent(param.loaded)["url"], world.server().url(param.path)) << "the frame's own URL";
}

// A click and a form post have navigation types of their own. A move by script and a redirect are
// both reported as other.
INSTANTIATE_TEST_SUITE_P(
    Table, WebFrameNavigationTest,
    ::testing::Values(
        FrameNavigationCase{"linkClickedInTheFrame", "/frames/outer", FrameMove::LinkClickedInside,
                            "/frames/page?title=Next", "click", "loaded:Next"},
        FrameNavigationCase{"formPostedIntoTheFrame", "/frames/outer", FrameMove::FormPostedInto, "/frames/posted",
                            "formsubmit", "loaded:Posted hello"},
        FrameNavigationCase{"scriptInTheFrame", "/frames/scripted-outer", FrameMove::ByItself,
                            "/frames/page?title=Moved", "other", "loaded:Moved"},
        FrameNavigationCase{"redirectOfTheFrame", "/frames/redirecting-outer", FrameMove::ByItself,
                            "/frames/page?title=Redirected", "other", "loaded:Redirected"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same URL is loaded first by a frame and then by the top page, so the URL alone can't decide
// whose navigation it is. The first ask must say false and the second true.
TEST_F(WebFramesTest, checksThatTheTopPageGoingWhereAFrameIsIsTheTopFramesNavigation) {
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/frames/showing-outer")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  ASSERT_TRUE(waitForMessage("loaded:Shown"));
  std::string shown = world.server().url("/frames/page?title=Shown");
  ASSERT_EQ(asksFor(shown).size(), 1u);
  EXPECT_EQ(asksFor(shown)[0]["isTopFrame"], false) << "the frame's own load";

  // Runs in the top page, so it is the page itself that moves and not the frame already showing
  // this URL.
  view->evaluateScript("location.href = '/frames/page?title=Shown'");
  // The count includes the first page's finish, so 2 means that the new page is done too.
  ASSERT_TRUE(waitFor("onLoadingFinish", 2));
  auto asks = asksFor(shown);
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[1]["isTopFrame"], true);
  EXPECT_EQ(asks[1]["mainDocumentURL"], shown);
  EXPECT_EQ(startedURLs().back(), shown);
  EXPECT_EQ(events("onLoadingFinish").back()["title"], "Shown");
}

// The application is asked twice, once for the redirecting address and once for the landing page,
// and both asks are the top frame's. The first finish event already has the title Landed, so the
// redirect did not finish as a page of its own.
TEST_F(WebFramesTest, checksThatTheTopPagesRedirectsAreTheTopFrames) {
  std::string landed = world.server().url("/frames/page?title=Landed");
  view = world.makeView(Value{{"newSource", source("/frames/redirect?to=%2Fframes%2Fpage%3Ftitle%3DLanded")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  auto asks = events("onShouldStartLoadWithRequest");
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0]["isTopFrame"], true);
  EXPECT_EQ(asks[1]["url"], landed);
  EXPECT_EQ(asks[1]["isTopFrame"], true);
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], "Landed");
}

// The frame is served by the second server, so it has another origin than the page around it. Each
// message must carry the URL of the document that posted it, not the URL of the top page for both.
TEST_F(WebFramesTest, checksThatAMessageNamesTheFrameThatPostedIt) {
  world.otherServer().server().Get("/frames/foreign", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body><script>window.addEventListener('load', function() {"
                         "  window.webkit.messageHandlers.AppBridge.postMessage('foreign');"
                         "});</script></body></html>",
                         "text/html");
  });
  std::string foreign = world.otherServer().url("/frames/foreign");
  page("/frames/hosting",
       "<html><body><iframe src=" + jsonText(foreign) +
           "></iframe><script>window.addEventListener('load', function() {"
           "  window.AppBridge.postMessage('own');"
           "});</script></body></html>");
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/frames/hosting")}});
  // The two load events may come in either order, so each message is awaited by its text.
  ASSERT_TRUE(waitForMessage("own"));
  ASSERT_TRUE(waitForMessage("foreign"));
  EXPECT_EQ(messageEvent("own")["url"], world.server().url("/frames/hosting"));
  EXPECT_EQ(messageEvent("foreign")["url"], foreign);
}

// The page checks both typeof and the in operator, because a property that exists with the value
// undefined would pass the first check and fail the second. It also looks into its about:blank
// frame, which has a window object of its own.
TEST_F(WebFramesTest, checksThatPagesDoNotSeeTheNavigationAPITheHostTurnsOnForItself) {
  page("/frames/curious",
       "<html><body><script>window.addEventListener('load', function() {"
       "  window.AppBridge.postMessage('navigation:' + typeof navigation + ',' + typeof NavigateEvent + ','"
       "    + ('navigation' in window) + ',' + typeof frames[0].navigation);"
       "});</script><iframe src=\"about:blank\"></iframe></body></html>");
  view = world.makeView(Value{{"messagingEnabled", true}, {"newSource", source("/frames/curious")}});
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(messages()[0], "navigation:undefined,undefined,false,undefined");
}

// The parameter is the application's answer to the top-frame navigation: true allows it, false
// refuses it.
class WebFrameBreakoutTest : public WebFramesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WebFrameBreakoutTest, checksThatAnotherOriginsFrameMovingThePageIsPutAsTheTopFrames) {
  bool allowTop = GetParam();
  // Different titles give each run a URL of its own, which the asks, the start events and the
  // policy are matched against.
  std::string out = world.server().url(allowTop ? "/frames/page?title=Out" : "/frames/page?title=Refused");
  // Paths of each run's own: a server keeps the first handler of a path.
  std::string breakout = allowTop ? "/frames/breakout-allowed" : "/frames/breakout-refused";
  std::string outer = breakout + "-outer";
  // `out` is captured by value because the handler stays with the server after this test's
  // variables are gone.
  world.otherServer().server().Get(breakout, [out](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body style=\"margin:0\"><a href=" + jsonText(out) +
                             " target=\"_top\" style=\"display:block;height:200px\">out</a></body></html>",
                         "text/html");
  });
  // The link is 200 pixels high and fills the frame, so a click on the frame's centre, at 150,
  // 100, hits it.
  page(outer,
       "<html><head><title>Outer</title></head><body style=\"margin:0\"><iframe src=" +
           jsonText(world.otherServer().url(breakout)) +
           " style=\"width:300px;height:200px;border:0;display:block\"></iframe></body></html>");
  // Refuses one thing only: the navigation to `out` in the top frame, when allowTop is false. The
  // outer page, the frame's own load and an ask for `out` that is not the top frame's are all let
  // through, so a refusal can come only from an ask with isTopFrame true. It is set before the
  // view exists, so that it covers the first load.
  world.context().navigationPolicy = [out, allowTop](const Value& ask) {
    return std::optional<bool>(ask["url"] != out || !ask["isTopFrame"].get<bool>() || allowTop);
  };
  view = world.makeView(Value{{"newSource", source(outer)}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // The frame has another origin, so its elements can't be looked up from the page and the click
  // goes to its centre.
  clickInFrame("iframe", "");
  // Looks at the latest ask for `out` only, so an earlier one for the same URL with another
  // isTopFrame does not matter.
  auto askedAsTop = [&] {
    auto asks = asksFor(out);
    return !asks.empty() && asks.back()["isTopFrame"] == true;
  };
  // Waiting for the view to stop loading as well lets a refused navigation settle before the test
  // checks that nothing changed.
  ASSERT_TRUE(world.runUntil([&] { return askedAsTop() && !view->innerWebView()->isLoading(); }));
  if (allowTop) {
    ASSERT_TRUE(waitFor("onLoadingFinish", 2));
    EXPECT_EQ(startedURLs().back(), out);
    EXPECT_EQ(events("onLoadingFinish").back()["title"], "Out");
  } else {
    // A refused top-frame navigation shows nothing of the new page.
    EXPECT_EQ(startedURLs(), std::vector<std::string>{world.server().url(outer)});
    EXPECT_EQ(view->navigationState()["url"], world.server().url(outer));
    EXPECT_EQ(view->navigationState()["title"], "Outer");
  }
}

// Turns the parameter into the readable end of the test's name: true becomes allowed and false
// becomes refused.
INSTANTIATE_TEST_SUITE_P(Answer, WebFrameBreakoutTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "allowed" : "refused"; });

}  // namespace
}  // namespace zol::web::testing
