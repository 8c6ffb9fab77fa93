// File pages on real WebKit: a file source reads only what allowingReadAccessToURL
// grants (the file itself when it is not set).

#include <fstream>

#include "platform/log.h"
#include "platform/testing/temporary_directory.h"
#include "tests/web/web_test_fixture.h"

namespace zol::web::testing {
namespace {

// Reports whether a sibling script ran and whether a sibling text could be read, even
// with WebKit's own file-URL access switched on.
constexpr const char* kPage = R"(<html><head><title>Local</title><script src="sibling.js"></script></head><body><script>
window.addEventListener('load', function() {
  var report = 'script:' + (window.siblingRan ? 'ran' : 'blocked');
  var request = new XMLHttpRequest();
  request.onload = function() { send(report + '|read:' + request.responseText.trim()); };
  request.onerror = function() { send(report + '|read:blocked'); };
  function send(text) { window.webkit.messageHandlers.AppBridge.postMessage(text); }
  try { request.open('GET', 'sibling.txt'); request.send(); } catch (e) { send(report + '|read:blocked'); }
});
</script></body></html>)";

struct FileAccessCase {
  const char* name;
  const char* granted;  // relative to the site; null: allowingReadAccessToURL not set
  const char* report;
};

class WebFileAccessTest : public WebPageTest, public ::testing::WithParamInterface<FileAccessCase> {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    site = directory.path() / "site";
    std::filesystem::create_directories(site);
    std::ofstream(site / "page.html") << kPage;
    std::ofstream(site / "sibling.js") << "window.siblingRan = true;";
    std::ofstream(site / "sibling.txt") << "secret";
  }
  TemporaryDirectory directory;
  std::filesystem::path site;
};

TEST_P(WebFileAccessTest, checksThatAFilePageReadsOnlyWhatItWasGranted) {
  const auto& param = GetParam();
  Value props{{"messagingEnabled", true},
              {"allowFileAccessFromFileURLs", true},
              {"newSource", {{"uri", "file://" + (site / "page.html").string()}}}};
  if (param.granted) props["allowingReadAccessToURL"] = "file://" + (site / param.granted).lexically_normal().string();
  LogCapture capture;
  view = world.makeView(props);
  ASSERT_TRUE(waitForMessages(1)) << "the page never reported";
  EXPECT_EQ(messages()[0], param.report);
  bool refused = std::string(param.report).find("blocked") != std::string::npos;
  EXPECT_EQ(capture.contains("sibling.js"), refused) << "a refused read is logged with its URL";
}

INSTANTIATE_TEST_SUITE_P(Table, WebFileAccessTest,
                         ::testing::Values(FileAccessCase{"notSet", nullptr, "script:blocked|read:blocked"},
                                           FileAccessCase{"theFileItself", "page.html", "script:blocked|read:blocked"},
                                           FileAccessCase{"itsDirectory", ".", "script:ran|read:secret"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::web::testing
