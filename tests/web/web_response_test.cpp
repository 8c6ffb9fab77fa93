// Responses and failures on real pages: HTTP errors, downloads, cancelled loads,
// HTTP Basic challenges and new-window requests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/log.h"
#include "tests/web/web_test_fixture.h"

namespace zol::web::testing {
namespace {

// Checks how HTTP answers, failed connections and new-window requests turn into events for the
// application. SetUp keeps the base fixture's preparation and adds routes under /resp to the
// shared server. A test then gives a view one of these routes as its source, waits for the event
// that settles the load and inspects what else was recorded. That order matters where an event
// must be absent, since its absence means little until the load has settled.
class WebResponseTest : public WebPageTest {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    auto& server = world.server().server();
    server.Get("/resp/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("<html><head><title>Missing</title></head><body>gone</body></html>", "text/html");
    });
    // The outer page itself answers normally and just its iframe gets the 404, which separates the
    // two frames' statuses.
    page("/resp/framed-missing",
         "<html><head><title>Outer</title></head><body><iframe src=\"/resp/missing\"></iframe></body></html>");
    server.Get("/resp/report.txt", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Disposition", "attachment; filename=\"report.txt\"");
      response.set_content("numbers", "text/plain");
    });
    // One realm per directory, so a credential WebKit remembers serves only its case.
    server.Get(R"(/resp/auth/(\d+)/page)", [](const httplib::Request& request, httplib::Response& response) {
      // "user:" and ":" in Base64.
      auto authorization = request.get_header_value("Authorization");
      // Basic credentials are name, colon and password, so an empty password still leaves "user:"
      // and an entirely empty pair still leaves ":". Both are accepted, which shows that empty
      // strings were really sent.
      if (authorization == "Basic dXNlcjo=" || authorization == "Basic Og==") {
        response.set_content("<html><head><title>Authorized</title></head></html>", "text/html");
        return;
      }
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"case " + std::string(request.matches[1]) + "\"");
      // The 401 carries a page of its own, so a load that ends unauthorized still finishes, with
      // the title "Denied".
      response.set_content("<html><head><title>Denied</title></head></html>", "text/html");
    });
    // Refuses every credential: an empty one sent again must not loop.
    server.Get(R"(/resp/refusing/(\d+)/page)", [](const httplib::Request& request, httplib::Response& response) {
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"refusing " + std::string(request.matches[1]) + "\"");
      response.set_content("<html><head><title>Denied</title></head></html>", "text/html");
    });
    page("/resp/plain", "<html><head><title>Plain</title></head></html>");
    // The link asks for a new window through target="_blank". With no margin and a height of 200
    // pixels it offers a large area for the click command.
    page("/resp/opener",
         "<html><head><title>Opener</title></head><body style=\"margin:0\">"
         "<a id=\"away\" target=\"_blank\" href=\"/resp/plain\" style=\"display:block;height:200px\">away</a>"
         "</body></html>");
  }
};

TEST_F(WebResponseTest, checksThatAMainFrameErrorStatusIsReportedAndStillShown) {
  view = world.makeView(Value{{"newSource", source("/resp/missing")}});
  // An error status is not a failed load: the server did answer, and its page finishes like any
  // other.
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  auto errors = events("onHttpError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["statusCode"], 404);
  EXPECT_EQ(errors[0]["url"], world.server().url("/resp/missing"));
  EXPECT_EQ(errors[0]["description"], "");
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], "Missing");
}

TEST_F(WebResponseTest, checksThatASubFrameErrorStatusIsNotReported) {
  view = world.makeView(Value{{"newSource", source("/resp/framed-missing")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // The iframe belongs to the outer page's load, so its 404 has been received by the time that
  // load finishes.
  EXPECT_TRUE(events("onHttpError").empty());
}

class WebDownloadTest : public WebResponseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WebDownloadTest, checksThatAttachmentsAreReportedOnlyWhenAsked) {
  bool reportDownloads = GetParam();
  view = world.makeView(Value{{"hasOnFileDownload", reportDownloads}, {"newSource", source("/resp/report.txt")}});
  if (reportDownloads) {
    // A reported attachment does not become a page, so the test waits for the download event
    // instead of a finish.
    ASSERT_TRUE(waitFor("onFileDownload"));
    EXPECT_EQ(events("onFileDownload")[0], (Value{{"downloadUrl", world.server().url("/resp/report.txt")}}));
    // Turning the navigation into a download interrupts the load, and that interruption must not
    // reach the application as an error.
    EXPECT_TRUE(events("onLoadingError").empty());
  } else {
    // Without the property the same response is shown as a plain text page, in spite of its
    // attachment header.
    ASSERT_TRUE(waitFor("onLoadingFinish"));
    EXPECT_TRUE(events("onFileDownload").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Switch, WebDownloadTest, ::testing::Bool());

TEST_F(WebResponseTest, checksThatACancelledLoadRaisesNoLoadingError) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // The handler holds its answer back until the test lets go, so the load is certain to be
  // unfinished when it is halted.
  world.server().server().Get("/resp/slow", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    // The condition is checked before sleeping and after each wake-up, so a release that comes
    // before the wait is not lost.
    released.wait(lock, [&] { return release; });
    response.set_content("<html><head><title>Slow</title></head></html>", "text/html");
  });
  view = world.makeView(Value{{"newSource", source("/resp/slow")}});
  // The start is raised before any response has arrived, which makes it the right moment to halt.
  ASSERT_TRUE(waitFor("onLoadingStart"));
  view->haltLoading();
  {
    // Changing the flag under the mutex keeps the handler from checking it, missing the
    // notification and then sleeping for good.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  // A second load in the same view gives an error from the halted one time to surface before its
  // absence is checked.
  view->updateProps(Value{{"newSource", source("/resp/plain")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // Index 0 being the plain page shows that the halted one never finished.
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], "Plain");
  EXPECT_TRUE(events("onLoadingError").empty());
}

TEST_F(WebResponseTest, checksThatAnUnreachableServerRaisesLoadingError) {
  // A bound socket that never listens refuses connections.
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port makes bind pick a free one, which getsockname then reads back for the URL. The
  // socket stays open until the end, so no other process can take the port and answer.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  view = world.makeView(Value{{"newSource", {{"uri", url}}}});
  ASSERT_TRUE(waitFor("onLoadingError"));
  auto error = events("onLoadingError")[0];
  EXPECT_EQ(error["domain"], "NSURLErrorDomain");
  // In this domain -999 is the code of a cancelled load. A refused connection has to be told apart
  // from that, because cancelled loads are kept from the application.
  EXPECT_NE(error["code"], -999);
  EXPECT_FALSE(error["description"].get<std::string>().empty());
  ::close(socket);
}

struct BasicAuthCase {
  // Picks the group of routes: "auth" accepts two credentials, "refusing" accepts none.
  std::string area;
  int directory;
  // Null leaves the property out altogether, which is different from a credential made of empty
  // strings.
  Value credential;
  std::string title;
};

class WebBasicAuthTest : public WebResponseTest, public ::testing::WithParamInterface<BasicAuthCase> {};

TEST_P(WebBasicAuthTest, checksThatAStoredCredentialAnswersTheChallenge) {
  const auto& param = GetParam();
  Value props = Value{{"newSource", source("/resp/" + param.area + "/" + std::to_string(param.directory) + "/page")}};
  if (!param.credential.is_null()) props["basicAuthCredential"] = param.credential;
  view = world.makeView(props);
  // Authorized or denied, the load ends with a finish, so the title has to tell which page came
  // back.
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], param.title);
  // One navigation as the script application sees it, however often it was sent.
  EXPECT_EQ(events("onShouldStartLoadWithRequest").size(), 1u);
  EXPECT_EQ(events("onLoadingStart").size(), 1u);
  EXPECT_EQ(events("onLoadingFinish").size(), 1u);
  EXPECT_TRUE(events("onLoadingError").empty());
}

// Directories 1 and 4 send a name with an empty password and a wholly empty pair, and both get in.
// Directory 2 has no credential and directory 3 has a name without a password, so the 401 page is
// shown. In the refusing case the empty pair is turned down, and the load must end there instead
// of trying again.
INSTANTIATE_TEST_SUITE_P(Table, WebBasicAuthTest,
                         ::testing::Values(
                             BasicAuthCase{"auth", 1, Value{{"username", "user"}, {"password", ""}}, "Authorized"},
                             BasicAuthCase{"auth", 4, Value{{"username", ""}, {"password", ""}}, "Authorized"},
                             BasicAuthCase{"auth", 2, nullptr, "Denied"},
                             BasicAuthCase{"auth", 3, Value{{"username", "someone"}}, "Denied"},
                             BasicAuthCase{"refusing", 1, Value{{"username", ""}, {"password", ""}}, "Denied"}),
                         [](const auto& info) { return info.param.area + std::to_string(info.param.directory); });

TEST_F(WebResponseTest, checksThatARefusedCredentialIsNotSentAgain) {
  // Outlives the test with the server's handler.
  static std::atomic<int> withCredential{0};
  world.server().server().Get("/resp/strict/page", [](const httplib::Request& request, httplib::Response& response) {
    // The handler runs on a server thread while the test reads the count on its own, hence the
    // atomic.
    if (request.has_header("Authorization")) ++withCredential;
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"strict\"");
    response.set_content("<html><head><title>Denied</title></head></html>", "text/html");
  });
  view = world.makeView(Value{{"basicAuthCredential", {{"username", "user"}, {"password", "wrong"}}},
                              {"newSource", source("/resp/strict/page")}});
  ASSERT_TRUE(waitFor("onLoadingFinish")) << "the challenge never ended";
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], "Denied") << "the server's answer is shown";
  // Zero would mean that the credential was never tried, and two or more that it was sent again
  // after the refusal.
  EXPECT_EQ(withCredential.load(), 1);
  EXPECT_TRUE(events("onLoadingError").empty());
}

struct SourceMethodCase {
  const char* name;
  // An empty string stands for a source without a method and is treated as GET.
  const char* method;
  const char* body;
  const char* loggedNeedle;  // null: nothing logged
};

class WebSourceMethodTest : public WebResponseTest, public ::testing::WithParamInterface<SourceMethodCase> {};

TEST_P(WebSourceMethodTest, checksThatOnlyGETIsSentAndAnythingElseIsReported) {
  const auto& param = GetParam();
  // Echoes the method and body the server received into the title, so the finish event shows what
  // was really sent.
  auto answer = [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("<html><head><title>" + request.method + " " + request.body + "</title></head></html>",
                         "text/html");
  };
  world.server().server().Get("/resp/method", answer);
  // Registered although no POST is expected: one sent by mistake would then show up as a title
  // beginning with "POST" instead of a 404.
  world.server().server().Post("/resp/method", answer);
  // Capturing starts before the view is made, because the source is examined while its load is
  // being set up.
  LogCapture capture;
  Value newSource = source("/resp/method");
  newSource["method"] = param.method;
  newSource["body"] = param.body;
  view = world.makeView(Value{{"newSource", newSource}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // With no body the served title is "GET " and loses its trailing space as a document title. A
  // body that got through would show as "GET a=1".
  EXPECT_EQ(events("onLoadingFinish")[0]["title"], "GET");
  if (param.loggedNeedle) {
    EXPECT_EQ(capture.count(LogLevel::Error, param.loggedNeedle), 1u);
    EXPECT_FALSE(capture.contains("a=1")) << "the body stays out of the log";
  } else {
    EXPECT_EQ(capture.count(LogLevel::Error), 0u);
  }
}

// A body is reported even when the method is empty, and another method is reported even when the
// body is empty. In each of these cases a GET without a body is still sent.
INSTANTIATE_TEST_SUITE_P(Table, WebSourceMethodTest,
                         ::testing::Values(SourceMethodCase{"get", "GET", "", nullptr},
                                           SourceMethodCase{"unset", "", "", nullptr},
                                           SourceMethodCase{"post", "POST", "a=1", "POST with a body"},
                                           SourceMethodCase{"put", "PUT", "", "PUT to"},
                                           SourceMethodCase{"getWithBody", "", "a=1", "GET with a body"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebResponseTest, checksThatNewWindowRequestsAreReportedWhenAsked) {
  view = world.makeView(Value{{"hasOnOpenWindowEvent", true}, {"newSource", source("/resp/opener")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  auto clicked = world.control(Value{{"cmd", "click"}, {"tag", view->tag()}, {"selector", "#away"}});
  ASSERT_TRUE(clicked) << clicked.error().message;
  ASSERT_TRUE(waitFor("onOpenWindow"));
  EXPECT_EQ(events("onOpenWindow")[0], (Value{{"targetUrl", world.server().url("/resp/plain")}}));
  // The one ask belongs to the opener page. The link's target is reported through onOpenWindow and
  // is not put to the application as a navigation.
  EXPECT_EQ(events("onShouldStartLoadWithRequest").size(), 1u);
}

TEST_F(WebResponseTest, checksThatNewWindowRequestsOpenInTheSameViewOtherwise) {
  view = world.makeView(Value{{"newSource", source("/resp/opener")}});
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  auto clicked = world.control(Value{{"cmd", "click"}, {"tag", view->tag()}, {"selector", "#away"}});
  ASSERT_TRUE(clicked) << clicked.error().message;
  // The second finish under the same tag shows that the target page replaced the opener in this
  // view.
  ASSERT_TRUE(waitFor("onLoadingFinish", 2));
  EXPECT_EQ(events("onLoadingFinish")[1]["title"], "Plain");
  EXPECT_TRUE(events("onOpenWindow").empty());
  auto asks = events("onShouldStartLoadWithRequest");
  ASSERT_GE(asks.size(), 2u);
  // Here the link is an ordinary navigation: the application is asked about it, and the type
  // "click" sets it apart from the first load's ask.
  EXPECT_EQ(asks[1]["url"], world.server().url("/resp/plain"));
  EXPECT_EQ(asks[1]["navigationType"], "click");
}

}  // namespace
}  // namespace zol::web::testing
