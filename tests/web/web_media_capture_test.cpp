// Camera requests on real pages: the requesting frame's host decides, and a prompt
// waits for a person.

#include <gtk/gtk.h>

#include "platform/linux/web/webkitgtk_web_view.h"
#include "tests/web/web_test_fixture.h"
#include "web/media_capture_prompts.h"

namespace zol::web::testing {
namespace {

// WebKitGTK starts media capture only for a view inside an on-screen window, which
// the views' offscreen windows never are; the test moves the page into one (on the
// virtual display of xvfb-run).
class OnScreen {
 public:
  // Works with the WebKitGTK engine view alone: the cast to a reference throws for any other kind.
  // The object must not outlive its use of the page, as the window takes the widget over.
  explicit OnScreen(WebEngineView& view) {
    GtkWidget* widget = dynamic_cast<gtk::WebKitEngineView&>(view).widget();
    // Removing the widget from its old container drops that container's reference, which may be
    // the last. This extra one keeps it alive until the new window holds its own, after which it
    // is given back.
    g_object_ref(widget);
    gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(widget)), widget);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 390, 600);
    gtk_container_add(GTK_CONTAINER(window_), widget);
    g_object_unref(widget);
    gtk_widget_show_all(window_);
  }
  // Destroying a top-level window destroys the widgets inside it too, so the view that uses the
  // page has to be removed first.
  ~OnScreen() { gtk_widget_destroy(window_); }
  OnScreen(const OnScreen&) = delete;
  OnScreen& operator=(const OnScreen&) = delete;

 private:
  GtkWidget* window_;
};

// Asks for the camera when told, and reports the outcome as "<who>:granted" or
// "<who>:<error name>".
constexpr const char* kAsking = R"(<script>
function ask(who) {
  navigator.mediaDevices.getUserMedia({video: true}).then(function(stream) {
    stream.getTracks().forEach(function(track) { track.stop(); });
    report(who + ':granted');
  }, function(error) { report(who + ':' + error.name); });
}
function report(text) { window.webkit.messageHandlers.AppBridge.postMessage(text); }
window.addEventListener('message', function(event) { if (event.data === 'ask') ask('frame'); });
</script>)";

struct MediaCase {
  const char* name;
  const char* rule;
  const char* asker;  // "page" or "frame"
  std::optional<bool> personAllows;  // none: no prompt may show
  const char* outcome;
};

class WebMediaCaptureTest : public WebPageTest, public ::testing::WithParamInterface<MediaCase> {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    world.otherServer().server().Get("/media/frame", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string("<html><body>") + kAsking + "</body></html>", "text/html");
    });
    // Another host than the page's: "localhost" against "127.0.0.1".
    std::string frame = "http://localhost:" + std::to_string(world.otherServer().port()) + "/media/frame";
    // The allow attribute passes camera access on to a frame of another origin. Without it the
    // engine would refuse the frame by itself and the view's rule would not be put to the test.
    page("/media/page", "<html><body><iframe allow=\"camera; microphone\" src=\"" + frame + "\"></iframe>" + kAsking +
                            "</body></html>");
  }
  void TearDown() override {
    // The base teardown comes last, when both the view and its window are gone.
    world.removeView(view);  // before the window holding its page
    onScreen.reset();
    WebPageTest::TearDown();
  }
  std::unique_ptr<OnScreen> onScreen;
};

TEST_P(WebMediaCaptureTest, checksThatTheRequestingFramesHostDecides) {
  const auto& param = GetParam();
  auto& prompts = MediaCapturePrompts::shared();
  auto early = world.control(Value{{"cmd", "mediaCapturePermission"}, {"allow", true}});
  EXPECT_FALSE(early) << "nothing is waiting yet";

  // Messaging is on because the page reports its outcome by posting to the AppBridge handler.
  view = world.makeView(Value{{"messagingEnabled", true},
                              {"mediaCapturePermissionGrantType", param.rule},
                              {"newSource", source("/media/page")}});
  // Moved before the load is waited for, so the page is on screen by the time it asks for the
  // camera.
  onScreen = std::make_unique<OnScreen>(*view->innerWebView());
  ASSERT_TRUE(waitFor("onLoadingFinish"));
  // The frame is of another origin, so script in the page cannot call its ask function; it posts a
  // message that the frame's own listener answers by asking.
  view->evaluateScript(std::string(param.asker) == "page" ? "ask('page')" : "frames[0].postMessage('ask', '*')");

  if (param.personAllows) {
    // Also stops at a message, so a request decided without a prompt fails at once and shows its
    // outcome in the next check.
    ASSERT_TRUE(world.runUntil([&] { return prompts.showing() > 0 || !messages().empty(); }));
    ASSERT_EQ(prompts.showing(), 1u) << "no prompt: " << (messages().empty() ? "" : messages()[0]);
    auto answer = world.control(Value{{"cmd", "mediaCapturePermission"}, {"allow", *param.personAllows}});
    ASSERT_TRUE(answer) << answer.error().message;
    // The prompt must name the host of the frame that asked, even when the page around it has
    // another.
    std::string host = std::string(param.asker) == "page" ? "127.0.0.1" : "localhost";
    EXPECT_EQ(*answer, (Value{{"host", host}, {"kind", "camera"}, {"allowed", *param.personAllows}}));
  }
  // In the cases without a person nobody answers, so a prompt shown by mistake would hold the
  // outcome back and this wait would fail.
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(messages()[0], param.outcome);
  EXPECT_EQ(prompts.showing(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebMediaCaptureTest,
    ::testing::Values(
        MediaCase{"samePageGranted", "grantIfSameHostElseDeny", "page", std::nullopt, "page:granted"},
        MediaCase{"otherHostsFrameDenied", "grantIfSameHostElseDeny", "frame", std::nullopt, "frame:NotAllowedError"},
        MediaCase{"otherHostsFramePrompted", "grantIfSameHostElsePrompt", "frame", false, "frame:NotAllowedError"},
        MediaCase{"promptAllowed", "prompt", "page", true, "page:granted"},
        MediaCase{"promptRefused", "prompt", "frame", false, "frame:NotAllowedError"},
        MediaCase{"denied", "deny", "page", std::nullopt, "page:NotAllowedError"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::web::testing
