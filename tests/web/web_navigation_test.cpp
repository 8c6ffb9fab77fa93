// WebContentView on real WebKit pages: navigation decisions and load events.

#include <gtest/gtest.h>

#include "platform/log.h"
#include "tests/web/web_test_world.h"
#include "web/navigation_lock_table.h"
#include "web/web_content_module.h"

namespace zol::web::testing {
namespace {

// Loads pages from a local HTTP server into a real web view and checks which events reach the
// application around each navigation. The navigation policy in the shared world plays the
// application: true or false answers the ask, while an empty optional leaves it open for the test
// to answer by its lock identifier. A test makes the view, runs the world until an event has been
// recorded, then reads the events kept under the view's tag. SetUp puts the allowing policy back
// because tests replace it in a world that outlives them.
class WebNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests install a policy that captures their locals by reference. Replacing it here keeps
    // the next test's view from calling one whose locals are gone.
    world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
    auto& server = world.server().server();
    server.Get("/nav/page", [](const httplib::Request& request, httplib::Response& response) {
      // The title travels in the query, so a test can tell from the finish event which page was
      // loaded: ?title=Inner yields a page titled "Inner".
      std::string title = request.has_param("title") ? request.get_param_value("title") : "Page";
      response.set_content("<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>",
                           "text/html");
    });
    server.Get("/nav/framed", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>Framed</title></head><body><iframe src=\"/nav/page?title=Inner\">"
                           "</iframe></body></html>",
                           "text/html");
    });
  }
  void TearDown() override {
    world.removeView(view);
    // Clearing comes after the removal, so events raised while the view goes away are dropped as
    // well.
    world.context().events.clear();
  }

  bool waitFor(const std::string& handler, std::size_t count = 1) {
    // Counts everything recorded for this view so far, not just what arrives after the call.
    // Waiting for a second load therefore needs a count of 2. The view must exist before this is
    // called.
    return world.runUntil([&] { return world.context().eventsOf(view->tag(), handler).size() >= count; });
  }
  std::vector<Value> events(const std::string& handler) { return world.context().eventsOf(view->tag(), handler); }
  Value source(const std::string& path) { return Value{{"newSource", {{"uri", world.server().url(path)}}}}; }

  WebTestWorld& world = WebTestWorld::shared();
  std::unique_ptr<WebContentView> view;
};

TEST_F(WebNavigationTest, checksThatAnAllowedLoadStartsThenFinishesWithTheNavigationState) {
  view = world.makeView(source("/nav/page?title=Allowed"));
  ASSERT_TRUE(waitFor("onLoadingFinish")) << "page never finished";
  auto asks = events("onShouldStartLoadWithRequest");
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0]["url"], world.server().url("/nav/page?title=Allowed"));
  EXPECT_EQ(asks[0]["isTopFrame"], true);
  EXPECT_EQ(asks[0]["navigationType"], "other");
  EXPECT_GT(asks[0]["lockIdentifier"].get<int>(), 0);

  auto handlers = world.context().handlersOf(view->tag());
  auto start = std::find(handlers.begin(), handlers.end(), "onLoadingStart");
  auto finish = std::find(handlers.begin(), handlers.end(), "onLoadingFinish");
  ASSERT_NE(start, handlers.end());
  // Compares the first position of each handler name, which relies on handlersOf listing names in
  // order of arrival.
  EXPECT_LT(start, finish);
  Value finished = events("onLoadingFinish").back();
  EXPECT_EQ(finished["url"], world.server().url("/nav/page?title=Allowed"));
  EXPECT_EQ(finished["title"], "Allowed");
  // Zero means that no answer is awaited. Identifiers from the lock table start at 1, so the two
  // cannot be confused.
  EXPECT_EQ(finished["lockIdentifier"], 0);
  EXPECT_EQ(finished["navigationType"], "other");
  EXPECT_FALSE(events("onLoadingProgress").empty());
}

TEST_F(WebNavigationTest, checksThatARefusedFirstLoadShowsNothingAndRefreshLoadsTheSourceAgain) {
  world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(false); };
  view = world.makeView(source("/nav/page?title=Refused"));
  ASSERT_TRUE(waitFor("onShouldStartLoadWithRequest"));
  // A second, allowed view's complete load gives WebKit time to act on the refusal.
  world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
  auto other = world.makeView(source("/nav/page?title=Other"));
  ASSERT_TRUE(world.runUntil([&] { return !world.context().eventsOf(other->tag(), "onLoadingFinish").empty(); }));
  world.removeView(other);
  EXPECT_TRUE(events("onLoadingStart").empty());
  EXPECT_TRUE(events("onLoadingFinish").empty());
  // An empty URL shows that the refused page never became the view's current page.
  EXPECT_EQ(view->navigationState()["url"], "");

  // The policy now allows, so the refresh gets through. There is no current page to reload, so the
  // title below proves that the source was loaded anew.
  view->refreshPage();
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_EQ(events("onLoadingFinish").back()["title"], "Refused");
}

TEST_F(WebNavigationTest, checksThatASecondAnswerForTheSameLockIsLoggedAndIgnored) {
  std::optional<double> lock;
  world.context().navigationPolicy = [&](const Value& payload) {
    lock = payload["lockIdentifier"].get<double>();
    // An empty optional gives no answer, which leaves the lock pending until the test answers it.
    return std::optional<bool>();
  };
  view = world.makeView(source("/nav/page?title=Twice"));
  ASSERT_TRUE(world.runUntil([&] { return lock.has_value(); }));
  LogCapture capture;
  WebContentModule::answerNavigation(true, *lock);
  // The first answer took the entry out of the table, so this one finds nothing, logs the warning
  // and cannot take back the permission.
  WebContentModule::answerNavigation(false, *lock);
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_EQ(capture.count(LogLevel::Warning, "Lock not found"), 1u);
  EXPECT_EQ(events("onLoadingFinish").back()["title"], "Twice");
}

TEST_F(WebNavigationTest, checksThatAFractionalLockIdentifierAnswersItsIntegerLock) {
  std::optional<double> lock;
  world.context().navigationPolicy = [&](const Value& payload) {
    lock = payload["lockIdentifier"].get<double>();
    return std::optional<bool>();
  };
  view = world.makeView(source("/nav/page?title=Fraction"));
  ASSERT_TRUE(world.runUntil([&] { return lock.has_value(); }));
  // With lock 5 this passes 5.9, which has to be cut to 5. Rounding to 6 would miss the entry, and
  // the page would never finish.
  WebContentModule::answerNavigation(true, *lock + 0.9);
  ASSERT_TRUE(waitFor("onLoadingFinish"));
}

TEST_F(WebNavigationTest, checksThatASubFrameLoadIsAskedButRaisesNoLoadingStart) {
  view = world.makeView(source("/nav/framed"));
  // The outer page is asked about first and its iframe second, hence the count of 2 and index 1
  // below.
  ASSERT_TRUE(waitFor("onShouldStartLoadWithRequest", 2)) << "the frame's load was not put to the application";
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  auto asks = events("onShouldStartLoadWithRequest");
  EXPECT_EQ(asks[1]["url"], world.server().url("/nav/page?title=Inner"));
  EXPECT_EQ(asks[1]["isTopFrame"], false);
  EXPECT_EQ(asks[1]["mainDocumentURL"], world.server().url("/nav/framed"));
  auto starts = events("onLoadingStart");
  // Both frames were asked about, yet one start is recorded, and the next check shows that it
  // belongs to the outer page.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["url"], world.server().url("/nav/framed"));
}

TEST_F(WebNavigationTest, checksThatAnUnansweredNavigationStaysPending) {
  world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(); };
  // The table is shared by the whole process, so the test compares with the count found here
  // instead of expecting exactly one entry.
  auto pendingBefore = NavigationLockTable::shared().pendingCount();
  view = world.makeView(source("/nav/page?title=Waiting"));
  ASSERT_TRUE(waitFor("onShouldStartLoadWithRequest"));
  world.context().navigationPolicy = [](const Value&) { return std::optional<bool>(true); };
  // Another view's full load gives the unanswered one ample time to start, so the missing events
  // below mean something.
  auto other = world.makeView(source("/nav/page?title=Meanwhile"));
  ASSERT_TRUE(world.runUntil([&] { return !world.context().eventsOf(other->tag(), "onLoadingFinish").empty(); }));
  world.removeView(other);
  EXPECT_EQ(NavigationLockTable::shared().pendingCount(), pendingBefore + 1);
  EXPECT_TRUE(events("onLoadingStart").empty());
  EXPECT_TRUE(events("onLoadingFinish").empty());
  // Let it go so the table is clean for the next test.
  WebContentModule::answerNavigation(false, events("onShouldStartLoadWithRequest")[0]["lockIdentifier"].get<double>());
}

}  // namespace
}  // namespace zol::web::testing
