// Downloads on real pages: a page never makes WebKit write a file. This program runs
// with a home directory of its own (set before GLib reads it), so every file WebKit
// would save (under the user's Downloads folder) shows up where the test looks.

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/web/web_test_fixture.h"

namespace zol::web::testing {
namespace {

class IsolatedHome final : public ::testing::Environment {
 public:
  static const std::filesystem::path& path() {
    static const std::filesystem::path home = [] {
      auto directory = std::filesystem::temp_directory_path() / ("zol-download-home-" + std::to_string(::getpid()));
      std::filesystem::create_directories(directory / "Downloads");
      std::filesystem::create_directories(directory / ".config");
      std::ofstream(directory / ".config" / "user-dirs.dirs")
          << "XDG_DOWNLOAD_DIR=\"" << (directory / "Downloads").string() << "\"\n";
      ::setenv("HOME", directory.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (directory / ".config").c_str(), 1);
      ::setenv("XDG_DOWNLOAD_DIR", (directory / "Downloads").c_str(), 1);
      return directory;
    }();
    return home;
  }
  void TearDown() override { std::filesystem::remove_all(path()); }
};

// Before main(): GLib keeps the home and user directories it reads first.
[[maybe_unused]] const auto* const kIsolatedHome = ::testing::AddGlobalTestEnvironment([] {
  IsolatedHome::path();
  return new IsolatedHome();
}());

const std::set<std::string> kOfferedNames = {"blob.bin", "report.txt", "saved-report.txt"};

// Files under the home that carry a name a server offered, and anything in Downloads.
std::vector<std::filesystem::path> savedFiles() {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(IsolatedHome::path(), error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    bool inDownloads = it->path().parent_path() == IsolatedHome::path() / "Downloads";
    if (inDownloads || (it->is_regular_file() && kOfferedNames.count(it->path().filename().string())))
      found.push_back(it->path());
  }
  return found;
}

// Offered files sent; the server keeps the first handler of a path, so this outlives
// each test.
std::atomic<int> served{0};

enum class Trigger { Load, ClickDownloadLink };

struct DownloadCase {
  const char* name;
  const char* path;  // the source
  Trigger trigger;
  bool reportDownloads;  // hasOnFileDownload
  const char* reported;  // the downloadUrl expected, or null for no fileDownload
  const char* shown;     // the page that ends up shown, or null when nothing is
};

class WebDownloadTest : public WebPageTest, public ::testing::WithParamInterface<DownloadCase> {
 protected:
  void SetUp() override {
    WebPageTest::SetUp();
    served = 0;
    auto& server = world.server().server();
    server.Get("/dl/blob.bin", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string("binary\0data", 11), "application/octet-stream");
      ++served;
    });
    server.Get("/dl/report.txt", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Disposition", "attachment; filename=\"report.txt\"");
      response.set_content("numbers", "text/plain");
      ++served;
    });
    page("/dl/framed", "<html><head><title>Framed</title></head><body><iframe src=\"/dl/blob.bin\"></iframe></body></html>");
    page("/dl/link",
         "<html><head><title>Link</title></head><body style=\"margin:0\"><a id=\"save\" href=\"/dl/report.txt?via=link\" "
         "download=\"saved-report.txt\" style=\"display:block;height:100px\">save</a></body></html>");
    page("/dl/after", "<html><head><title>After</title></head></html>");
  }
};

TEST_P(WebDownloadTest, checksThatNoFileIsWrittenAndDownloadsAreReportedOnlyWhenAsked) {
  const auto& param = GetParam();
  ASSERT_TRUE(savedFiles().empty());
  view = world.makeView(Value{{"hasOnFileDownload", param.reportDownloads}, {"newSource", source(param.path)}});
  if (param.trigger == Trigger::ClickDownloadLink) {
    ASSERT_TRUE(waitFor("onLoadingFinish"));
    auto clicked = world.control(Value{{"cmd", "click"}, {"tag", view->tag()}, {"selector", "#save"}});
    ASSERT_TRUE(clicked) << clicked.error().message;
    ASSERT_TRUE(waitFor("onShouldStartLoadWithRequest", 2));
  }
  if (param.reported) {
    ASSERT_TRUE(waitFor("onFileDownload"));
    EXPECT_EQ(events("onFileDownload")[0], (Value{{"downloadUrl", world.server().url(param.reported)}}));
  } else if (param.trigger == Trigger::Load) {
    // The offered file was sent, and the view's load is over.
    ASSERT_TRUE(world.runUntil([&] { return served > 0 && !view->innerWebView()->isLoading(); }));
  }
  if (param.shown) {
    ASSERT_TRUE(waitFor("onLoadingFinish"));
    EXPECT_EQ(view->navigationState()["url"], world.server().url(param.shown));
  }
  EXPECT_TRUE(events("onLoadingError").empty());
  std::size_t finishedBefore = events("onLoadingFinish").size();

  // Whatever WebKit may still be saving has time to land while another page loads.
  view->updateProps(Value{{"newSource", source("/dl/after")}});
  ASSERT_TRUE(waitFor("onLoadingFinish", finishedBefore + 1));
  auto saved = savedFiles();
  EXPECT_TRUE(saved.empty()) << saved.front();
  if (!param.reported) {
    EXPECT_TRUE(events("onFileDownload").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebDownloadTest,
    ::testing::Values(
        DownloadCase{"typeNotShownReported", "/dl/blob.bin", Trigger::Load, true, "/dl/blob.bin", nullptr},
        DownloadCase{"typeNotShownIgnored", "/dl/blob.bin", Trigger::Load, false, nullptr, nullptr},
        DownloadCase{"attachmentReported", "/dl/report.txt", Trigger::Load, true, "/dl/report.txt", nullptr},
        DownloadCase{"attachmentShown", "/dl/report.txt", Trigger::Load, false, nullptr, "/dl/report.txt"},
        DownloadCase{"typeNotShownInAFrame", "/dl/framed", Trigger::Load, false, nullptr, "/dl/framed"},
        DownloadCase{"downloadLinkReported", "/dl/link", Trigger::ClickDownloadLink, true, "/dl/report.txt?via=link",
                     nullptr},
        DownloadCase{"downloadLinkIgnored", "/dl/link", Trigger::ClickDownloadLink, false, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::web::testing
