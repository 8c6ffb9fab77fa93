// Rules of the WebKitGTK engine that need no page: which frame a navigation belongs
// to, who asks for the camera, and which local files a page may read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/web/extension/file_read_access.h"
#include "platform/linux/web/media_capture_requests.h"
#include "platform/linux/web/navigation_frames.h"
#include "platform/linux/web/webkitgtk_downloads.h"
#include "platform/testing/temporary_directory.h"

namespace zol::web::gtk {
namespace {

// Navigation frames ------------------------------------------------------------

constexpr const char* kPage = "http://app.test/page";
// A host other than kPage's, so a result can't come out right by matching the wrong one of the two
// URLs.
constexpr const char* kFrame = "http://ads.test/frame";

// One row of the table: `before` puts the tracker into its starting state, then `url`, `type` and
// `redirect` are passed to a single resolve() call. The last two fields are what that call must
// return.
struct FrameCase {
  const char* name;
  std::function<void(NavigationFrames&)> before;
  std::string url;
  NavigationType type;
  bool redirect;
  bool mainFrame;
  // For a main-frame navigation this is the navigation's own URL, even when the announcement named
  // kPage. For an announced frame it is the page URL given in the announcement, and it is empty
  // when a frame's navigation was never announced.
  std::string mainDocumentURL;
};

class NavigationFramesTest : public testing::TestWithParam<FrameCase> {};

TEST_P(NavigationFramesTest, checksWhichFrameANavigationBelongsTo) {
  const auto& param = GetParam();
  NavigationFrames frames;
  param.before(frames);
  NavigationFrame frame = frames.resolve(param.url, param.type, param.redirect, {"http://app.test/earlier"});
  EXPECT_EQ(frame.mainFrame, param.mainFrame);
  EXPECT_EQ(frame.mainDocumentURL, param.mainDocumentURL);
}

// For rows whose answer must follow from the arguments of resolve() alone, with no earlier host
// load, URI change or announcement.
auto nothing = [](NavigationFrames&) {};

// The rows come in pairs that differ in one fact. A host load counts only for the URL the host
// named, and a changed main URL counts only when the navigation is a redirect: mainRedirect yields
// true, while uriChangeIsNoRedirect has a matching URL but no redirect and yields false.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigationFramesTest,
    testing::Values(
        FrameCase{"hostLoad", [](auto& f) { f.hostWillNavigate(kPage); }, kPage, NavigationType::Other, false, true,
                  kPage},
        FrameCase{"hostLoadOfAnotherURL", [](auto& f) { f.hostWillNavigate(kPage); }, kFrame, NavigationType::Other,
                  false, false, ""},
        FrameCase{"unannounced", nothing, kFrame, NavigationType::Other, false, false, ""},
        FrameCase{"mainRedirect", [](auto& f) { f.mainURLChanged("http://app.test/next"); }, "http://app.test/next",
                  NavigationType::Other, true, true, "http://app.test/next"},
        FrameCase{"frameRedirect", [](auto& f) { f.mainURLChanged(kPage); }, "http://ads.test/next",
                  NavigationType::Other, true, false, ""},
        FrameCase{"uriChangeIsNoRedirect", [](auto& f) { f.mainURLChanged(kFrame); }, kFrame, NavigationType::Other,
                  false, false, ""},
        FrameCase{"mainHistory", nothing, "http://app.test/earlier", NavigationType::BackForward, false, true,
                  "http://app.test/earlier"},
        FrameCase{"frameHistory", nothing, kFrame, NavigationType::BackForward, false, false, ""},
        FrameCase{"announcedMain", [](auto& f) { f.announced({true, "http://app.test/link", kPage}); },
                  "http://app.test/link", NavigationType::LinkActivated, false, true, "http://app.test/link"},
        FrameCase{"announcedFrame", [](auto& f) { f.announced({false, "http://ads.test/link", kPage}); },
                  "http://ads.test/link", NavigationType::LinkActivated, false, false, kPage},
        FrameCase{"sameURLInOrder",
                  [](auto& f) {
                    // Both announcements carry the same URL, so only their order can tell them
                    // apart. The frame's came first, so the first resolve() must take it and
                    // return false with kPage, not the main frame's entry behind it.
                    f.announced({false, "http://app.test/shown", kPage});
                    f.announced({true, "http://app.test/shown", kPage});
                  },
                  "http://app.test/shown", NavigationType::Other, false, false, kPage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavigationFramesTest, checksThatEachAnnouncementServesOneNavigationAndOlderOnesAreDropped) {
  NavigationFrames frames;
  frames.announced({true, "http://app.test/stopped", ""});  // the page stopped it
  frames.announced({false, kFrame, kPage});
  frames.announced({true, "http://app.test/next", ""});
  EXPECT_FALSE(frames.resolve(kFrame, NavigationType::Other, false, {}).mainFrame);
  EXPECT_EQ(frames.pendingAnnouncements(), 1u);
  // A navigation of the stopped URL now is not the main frame's by that old word.
  EXPECT_FALSE(frames.resolve("http://app.test/stopped", NavigationType::Other, false, {}).mainFrame);
  EXPECT_TRUE(frames.resolve("http://app.test/next", NavigationType::Other, false, {}).mainFrame);
  EXPECT_FALSE(frames.resolve(kFrame, NavigationType::Other, false, {}).mainFrame) << "used once";
}

// The first resolve() is no redirect and has another URL, yet it uses up the noted URI change. The
// second would be the main frame's if it came straight after mainURLChanged(), as in the
// mainRedirect row, but by now the note is gone.
TEST(NavigationFramesTest, checksThatAURIChangeCountsOnlyForTheNextDecision) {
  NavigationFrames frames;
  frames.mainURLChanged("http://app.test/next");
  EXPECT_FALSE(frames.resolve(kFrame, NavigationType::Other, false, {}).mainFrame);
  EXPECT_FALSE(frames.resolve("http://app.test/next", NavigationType::Other, true, {}).mainFrame);
}

// A thousand announcements arrive and none is resolved, so without a limit the queue would hold
// them all. The last one, number 999, must still be found, which means the limit has to discard
// old entries rather than refuse new ones.
TEST(NavigationFramesTest, checksThatUnansweredAnnouncementsStayBounded) {
  NavigationFrames frames;
  for (int i = 0; i < 1000; ++i) frames.announced({true, "http://app.test/" + std::to_string(i), ""});
  EXPECT_LE(frames.pendingAnnouncements(), 32u);
  EXPECT_TRUE(frames.resolve("http://app.test/999", NavigationType::Other, false, {}).mainFrame);
}

// Media capture requesters ---------------------------------------------------------

TEST(MediaCaptureRequestsTest, checksThatTheRequesterIsKnownOnlyWhenAllOpenRequestsShareOneHost) {
  // Requests are tracked by id, so two from one host count separately: after 1 and 2 end, 3 is the
  // only one open and its host is the answer again.
  MediaCaptureRequests requests;
  EXPECT_EQ(requests.requester(), std::nullopt) << "nothing announced";
  requests.began(1, "app.test");
  EXPECT_EQ(requests.requester(), "app.test");
  requests.began(2, "app.test");
  EXPECT_EQ(requests.requester(), "app.test");
  requests.began(3, "ads.test");
  EXPECT_EQ(requests.requester(), std::nullopt) << "two hosts";
  requests.ended(1);
  requests.ended(2);
  EXPECT_EQ(requests.requester(), "ads.test");
  // A request without a host still counts as open. Together with request 3 from ads.test it makes
  // the requester unknown, instead of being skipped and leaving ads.test as the answer.
  requests.began(4, std::nullopt);
  EXPECT_EQ(requests.requester(), std::nullopt) << "an opaque origin";
  requests.ended(4);
  requests.ended(3);
  // Ending an id that is no longer open must do no harm. With nothing open the answer is empty
  // again, as at the start.
  requests.ended(3);
  EXPECT_EQ(requests.requester(), std::nullopt);
}

// File read access -----------------------------------------------------------------

class FileReadAccessTest : public testing::Test {
 protected:
  // pagesX is there because its name begins with "pages": comparing paths as plain text would take
  // pagesX/other.txt to be inside a grant for pages.
  void SetUp() override {
    root = directory.path() / "site";
    std::filesystem::create_directories(root / "pages");
    std::filesystem::create_directories(root / "pagesX");
    for (const char* file : {"pages/page.html", "pages/style.css", "pagesX/other.txt", "secret.txt"})
      std::ofstream(root / file) << "x";
    std::ofstream(directory.path() / "outside.txt") << "x";
    // The link lies inside pages but leads to a file outside the site, so only following it shows
    // that a grant for pages does not cover it.
    std::filesystem::create_symlink(directory.path() / "outside.txt", root / "pages" / "link.txt");
  }
  TemporaryDirectory directory;
  std::filesystem::path root;
};

// A granted file opens itself alone, not its siblings, and a granted directory opens what lies
// beneath it. Paths are judged by where they really lead: pages/../secret.txt is site/secret.txt,
// so a grant for pages refuses it while a grant for the site allows it. A file or a grant that
// does not exist yields no access.
TEST_F(FileReadAccessTest, checksWhatAGrantLetsAPageRead) {
  struct Case {
    std::filesystem::path granted;
    std::filesystem::path file;
    bool readable;
  };
  std::filesystem::path page = root / "pages" / "page.html";
  for (const auto& [granted, file, readable] : std::vector<Case>{
           {page, page, true},
           {page, root / "pages" / "style.css", false},
           {page, root / "secret.txt", false},
           {root / "pages", root / "pages" / "style.css", true},
           {root / "pages", root / "pages" / ".." / "secret.txt", false},
           {root / "pages", root / "pages" / "link.txt", false},
           {root / "pages", root / "pages" / "missing.txt", false},
           {root / "pages", root / "pagesX" / "other.txt", false},
           {root, root / "secret.txt", true},
           {root / "missing", root / "secret.txt", false},
       }) {
    EXPECT_EQ(extension::FileReadAccess::granting(granted).mayRead(file), readable)
        << granted << " reading " << file;
  }
  // A default-constructed object refuses even a page that exists and that a grant would open.
  EXPECT_FALSE(extension::FileReadAccess().mayRead(page)) << "nothing granted";
}

// Context menu ---------------------------------------------------------------------

TEST(ContextMenuTest, checksThatNoEntryThatSavesToDiskRemains) {
  // The caller owns the menu it creates, hence the unref at the end of the test.
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
                      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
                      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD})
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  // Edits the menu in place. Of the seven entries the four download ones go, and the three others
  // must stay in their order, since the vectors are compared element by element.
  removeSavingEntries(menu);
  std::vector<WebKitContextMenuAction> left;
  // The list still belongs to the menu, so it is walked but not freed.
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
    left.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  EXPECT_EQ(left, (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
                                                        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                                                        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}));
  g_object_unref(menu);
}

}  // namespace
}  // namespace zol::web::gtk
