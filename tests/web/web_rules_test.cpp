// Rules of the web content view that need no page: property conversion, the source
// dictionary, page-script order, the navigation lock table and cookie parsing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/log.h"
#include "web/http_cookie_storage.h"
#include "web/media_capture_rule.h"
#include "web/navigation_lock_table.h"
#include "web/page_scripts.h"
#include "web/set_cookie_parser.h"
#include "web/web_content_module.h"
#include "web/web_content_properties.h"

namespace zol::web {
namespace {

// Property conversion --------------------------------------------------------

struct ConversionCase {
  // Both the property to assign and the text searched for in the error log, so an error must name
  // its property to be counted.
  const char* name;
  Value value;
  bool logsError;
  // Checks the one field that the case is about, which lets a single table cover fields of
  // different types.
  std::function<bool(const WebContentProperties&)> holds;
};

// Runs one assignment per table row on fresh properties and checks both the resulting field and
// whether an error was logged.
class PropertyConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(PropertyConversionTest, checksThatValuesConvertOrFallBackToTheDefault) {
  const auto& param = GetParam();
  WebContentProperties properties;
  // Start away from the default so a fallback is visible.
  properties.contentMode = "desktop";
  properties.javaScriptEnabled = false;
  properties.dataDetectorTypes = 3;
  LogCapture capture;
  assignProperty(properties, param.name, param.value);
  EXPECT_TRUE(param.holds(properties));
  // Compares two booleans, so how many errors are logged does not matter, just whether there was
  // one naming the property.
  EXPECT_EQ(capture.count(LogLevel::Error, param.name) > 0, param.logsError) << param.name;
}

// Null resets a property to its default silently, while a wrong type or unknown word resets it and
// logs an error. Detector names combine as bits, so link and address together give 3, and "none"
// adds nothing to phoneNumber's 64. One unknown name discards the whole list: link with "bogus"
// gives the default 64, not link alone. Missing inset sides become 0. The cacheMode and textZoom
// rows accept any properties, so they check the logged error alone.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyConversionTest,
    testing::Values(
        ConversionCase{"contentMode", "mobile", false, [](auto& p) { return p.contentMode == "mobile"; }},
        ConversionCase{"contentMode", "tablet", true, [](auto& p) { return p.contentMode == "recommended"; }},
        ConversionCase{"contentMode", nullptr, false, [](auto& p) { return p.contentMode == "recommended"; }},
        ConversionCase{"javaScriptEnabled", "yes", true, [](auto& p) { return p.javaScriptEnabled; }},
        ConversionCase{"javaScriptEnabled", nullptr, false, [](auto& p) { return p.javaScriptEnabled; }},
        ConversionCase{"dataDetectorTypes", Value::array({"link", "address"}), false,
                       [](auto& p) { return p.dataDetectorTypes == 3u; }},
        ConversionCase{"dataDetectorTypes", Value::array(), false, [](auto& p) { return p.dataDetectorTypes == 0u; }},
        ConversionCase{"dataDetectorTypes", Value::array({"all"}), false,
                       [](auto& p) { return p.dataDetectorTypes == 128u; }},
        ConversionCase{"dataDetectorTypes", Value::array({"none", "phoneNumber"}), false,
                       [](auto& p) { return p.dataDetectorTypes == 64u; }},
        ConversionCase{"dataDetectorTypes", Value::array({"link", "bogus"}), true,
                       [](auto& p) { return p.dataDetectorTypes == 64u; }},
        ConversionCase{"mediaCapturePermissionGrantType", "grantIfSameHostElseDeny", false,
                       [](auto& p) { return p.mediaCapturePermissionGrantType == "grantIfSameHostElseDeny"; }},
        ConversionCase{"mediaCapturePermissionGrantType", "always", true,
                       [](auto& p) { return p.mediaCapturePermissionGrantType == "prompt"; }},
        ConversionCase{"basicAuthCredential", Value{{"username", ""}, {"password", ""}}, false,
                       [](auto& p) { return p.basicAuthCredential.username == "" && p.basicAuthCredential.password == ""; }},
        ConversionCase{"basicAuthCredential", nullptr, false,
                       [](auto& p) { return !p.basicAuthCredential.username && !p.basicAuthCredential.password; }},
        ConversionCase{"contentInset", Value{{"top", 4}, {"bottom", 2.5}}, false,
                       [](auto& p) { return p.contentInset == EdgeInsets{4, 0, 2.5, 0}; }},
        ConversionCase{"cacheMode", "LOAD_SOMETIMES", true, [](auto&) { return true; }},
        ConversionCase{"textZoom", 1.5, true, [](auto&) { return true; }},
        ConversionCase{"injectedJavaScriptObject", "{\"a\":1}", false,
                       [](auto& p) { return p.injectedJavaScriptObject == std::optional<std::string>("{\"a\":1}"); }}));

TEST(WebContentPropertiesTest, checksThatAnUnchangedValueIsNotReportedAsAChange) {
  WebContentProperties properties;
  // ["phoneNumber"] is the default, so it is no change at the first update.
  EXPECT_EQ(assignProperty(properties, "dataDetectorTypes", Value::array({"phoneNumber"})), PropertyChange::Unchanged);
  // The default is true, so the first false is a change, and repeating it is not. The result
  // compares values and does not depend on whether the property was set before.
  EXPECT_EQ(assignProperty(properties, "scrollEnabled", false), PropertyChange::Changed);
  EXPECT_EQ(assignProperty(properties, "scrollEnabled", false), PropertyChange::Unchanged);
  // Event names are not properties here. They get a result of their own, so a caller can tell them
  // from a property that kept its value.
  EXPECT_EQ(assignProperty(properties, "onLoadingStart", true), PropertyChange::Unknown);
}

TEST(WebContentPropertiesTest, checksThatTheSourceDictionaryHoldsOnlyGivenFieldsAndTheLaterHeaderWins) {
  WebContentSource source;
  source.uri = "https://example.test/";
  // The source keeps headers as a list that may repeat a name, while the dictionary has one entry
  // per name. The later X-A therefore has to replace the first, giving "3".
  source.headers = {{"X-A", "1"}, {"X-B", "2"}, {"X-A", "3"}};
  Value dictionary = sourceDictionary(source);
  EXPECT_EQ(dictionary, (Value{{"uri", "https://example.test/"}, {"headers", {{"X-A", "3"}, {"X-B", "2"}}}}));
  // A source with nothing set gives an empty object, not null and not an object full of blank
  // fields.
  EXPECT_EQ(sourceDictionary(WebContentSource{}), Value::object());
}

TEST(WebContentPropertiesTest, checksThatTheOlderStyleRegistrationExportsSixtySevenProperties) {
  const auto& names = legacyExportedProperties();
  // Pins the size of the exported list, so adding or removing a property has to be matched by a
  // change here.
  EXPECT_EQ(names.size(), 67u);
  std::set<std::string> unique(names.begin(), names.end());
  // The set drops repeated names, so equal sizes prove that no property is exported twice.
  EXPECT_EQ(unique.size(), names.size());
  EXPECT_EQ(unique.count("hasOnScroll"), 0u);
  EXPECT_EQ(unique.count("source"), 1u);
}

// Page scripts -----------------------------------------------------------------

TEST(PageScriptsTest, checksThatScriptsFollowTheInstallationRules) {
  WebContentProperties properties;
  properties.injectedJavaScript = "after()";
  properties.injectedJavaScriptBeforeContentLoaded = "before()";
  // Turning the main-frame restriction off is what yields AllFrames for before() below.
  properties.injectedJavaScriptBeforeContentLoadedForMainFrameOnly = false;
  properties.injectedJavaScriptObject = "{}";

  // The three scripts are the history shim, before() and the injected object. The after() text is
  // set too, but it is left out until messaging is on.
  auto withoutMessaging = compilePageScripts(properties);
  ASSERT_EQ(withoutMessaging.size(), 3u);  // no after-load script without messaging
  EXPECT_EQ(withoutMessaging[0].source, historyShimScript());
  EXPECT_EQ(withoutMessaging[1].source, "before()");
  EXPECT_EQ(withoutMessaging[1].frames, UserScriptFrames::AllFrames);

  properties.messagingEnabled = true;
  auto withMessaging = compilePageScripts(properties);
  // Messaging adds the bridge and after() right behind the history shim, which moves the later
  // scripts back by two places and leaves the injected object last, at index 4.
  ASSERT_EQ(withMessaging.size(), 5u);
  // The bridge stands ahead of the application's own scripts, so window.AppBridge can exist by the
  // time they use it.
  EXPECT_EQ(withMessaging[1].source, bridgeScript());
  EXPECT_EQ(withMessaging[2].source, "after()");
  EXPECT_EQ(withMessaging[2].injectionTime, UserScriptInjectionTime::AtDocumentEnd);
  EXPECT_EQ(withMessaging[4].source, injectedObjectScript("{}"));

  properties.enableApplePay = true;
  // Apple Pay overrides everything else: with it on no script is installed, although messaging and
  // all the script texts are still set.
  EXPECT_TRUE(compilePageScripts(properties).empty());
}

TEST(PageScriptsTest, checksThatTheBridgeScriptTextIsExact) {
  // Keeps an AppBridge object the page may already have and sets just its postMessage.
  // String(data) turns whatever the page passes into text before it crosses to the native side.
  EXPECT_EQ(bridgeScript(),
            "window.AppBridge = window.AppBridge || {};window.AppBridge.postMessage = function (data) {  "
            "window.webkit.messageHandlers.AppBridge.postMessage(String(data));};");
}

// Navigation lock table ----------------------------------------------------------

TEST(NavigationLockTableTest, checksThatIdentifiersIncreaseAndEachAnswerRunsOnce) {
  // A table of its own, not the shared one, so numbering is known to start at 1.
  NavigationLockTable table;
  std::vector<std::pair<int, bool>> answers;
  auto first = table.registerContinuation([&](bool allow) { answers.emplace_back(1, allow); });
  auto second = table.registerContinuation([&](bool allow) { answers.emplace_back(2, allow); });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(table.answer(second, false));
  // The first answer removed the entry, so this one reports failure and must not run the
  // continuation a second time.
  EXPECT_FALSE(table.answer(second, true));
  EXPECT_TRUE(table.answer(first, true));
  // Continuations run in the order of the answers, not of the registrations, and each is handed
  // the value given for its own lock.
  EXPECT_EQ(answers, (std::vector<std::pair<int, bool>>{{2, false}, {1, true}}));
  EXPECT_EQ(table.pendingCount(), 0u);
}

TEST(NavigationLockTableTest, checksThatAnswersFromManyThreadsEachFindTheirEntryOnce) {
  NavigationLockTable table;
  std::atomic<int> ran{0};
  std::vector<std::int32_t> locks;
  for (int i = 0; i < 400; ++i) locks.push_back(table.registerContinuation([&](bool) { ++ran; }));
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each of the four threads tries all 400 locks, which makes 1600 calls competing for 400
      // entries. Exactly one call per lock may succeed.
      for (auto lock : locks) found += table.answer(lock, true) ? 1 : 0;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(found.load(), 400);
  // Checked apart from the found count: that one counts callers told of success, this one counts
  // continuations that ran. Either could be wrong alone if taking an entry were not a single
  // atomic step.
  EXPECT_EQ(ran.load(), 400);
}

struct AnswerCase {
  // A double because the identifier arrives as a script number, which may be fractional, huge or
  // not a number.
  double given;
  bool found;
};

// Uses the shared table because answerNavigation does, so the locks a case takes must be given
// back at its end.
class AnswerNavigationTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerNavigationTest, checksThatTheLockIdentifierIsTruncated) {
  auto& table = NavigationLockTable::shared();
  std::int32_t lock = -1;
  // Take identifiers until the one the case is about (or past it) is pending.
  std::vector<std::int32_t> taken;
  // Declared outside the loop because every continuation registered below sets it. It therefore
  // tells whether the answer reached any of these locks.
  bool ran = false;
  do {
    // Registers at least once, so even the cases that must find nothing run against a table with a
    // pending entry they could hit by mistake. The bound of 64 stops the loop for values no
    // identifier would reach.
    lock = table.registerContinuation([&](bool) { ran = true; });
    taken.push_back(lock);
  } while (lock < static_cast<std::int32_t>(std::trunc(GetParam().given)) && lock < 64);
  LogCapture capture;
  WebContentModule::answerNavigation(true, GetParam().given);
  EXPECT_EQ(ran, GetParam().found);
  // A found lock logs nothing and a missing one logs exactly one warning, so an unusable number is
  // reported and not silently swallowed.
  EXPECT_EQ(capture.count(LogLevel::Warning, "Lock not found"), GetParam().found ? 0u : 1u);
  // Empties the shared table of this case's locks. The one already answered is simply not found
  // again, and running the others sets a flag that is no longer read.
  for (auto pending : taken) table.answer(pending, false);
}

// 7.9 is cut to 7 and finds that lock. The other values can name none: identifiers are positive,
// 1e12 lies beyond the 32-bit range, and NaN has no integer part.
INSTANTIATE_TEST_SUITE_P(Table, AnswerNavigationTest,
                         testing::Values(AnswerCase{7.9, true}, AnswerCase{-3.0, false}, AnswerCase{1e12, false},
                                         AnswerCase{std::nan(""), false}));

// Media capture ------------------------------------------------------------------

struct MediaCase {
  const char* rule;
  std::optional<std::string> requestingHost;  // none: unknown
  PermissionDecision expected;
};

class MediaCaptureRuleTest : public testing::TestWithParam<MediaCase> {};

// The page's own host is fixed at app.example.test, so each row varies just the rule and the
// requester.
TEST_P(MediaCaptureRuleTest, checksTheDecisionForEachRule) {
  EXPECT_EQ(mediaCaptureDecision(GetParam().rule, GetParam().requestingHost, "app.example.test"),
            GetParam().expected);
}

// The plain rules ignore the host, so "grant" applies even to an unknown one. The same-host rules
// compare the text exactly: "APP.example.test" differs in case and falls to the second half of the
// rule, as do an empty host and an unknown one.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaCaptureRuleTest,
    testing::Values(MediaCase{"prompt", "app.example.test", PermissionDecision::Prompt},
                    MediaCase{"grant", "other.test", PermissionDecision::Grant},
                    MediaCase{"deny", "app.example.test", PermissionDecision::Deny},
                    MediaCase{"grantIfSameHostElsePrompt", "app.example.test", PermissionDecision::Grant},
                    MediaCase{"grantIfSameHostElsePrompt", "other.test", PermissionDecision::Prompt},
                    MediaCase{"grantIfSameHostElseDeny", "app.example.test", PermissionDecision::Grant},
                    MediaCase{"grantIfSameHostElseDeny", "APP.example.test", PermissionDecision::Deny},
                    MediaCase{"grantIfSameHostElseDeny", "", PermissionDecision::Deny},
                    MediaCase{"grant", std::nullopt, PermissionDecision::Grant},
                    MediaCase{"grantIfSameHostElsePrompt", std::nullopt, PermissionDecision::Prompt},
                    MediaCase{"grantIfSameHostElseDeny", std::nullopt, PermissionDecision::Deny}));

TEST(MediaCaptureRuleTest, checksThatAnUnknownRequesterIsNeverTheSameHostAsAPageWithoutOne) {
  // A file page has no host; a requester that cannot be known must not match it.
  EXPECT_EQ(mediaCaptureDecision("grantIfSameHostElseDeny", std::nullopt, ""), PermissionDecision::Deny);
  // An empty requester is a known value and equals the page's empty host, so it is granted.
  // Treating an unknown requester as an empty string would wrongly turn the denial above into this
  // result.
  EXPECT_EQ(mediaCaptureDecision("grantIfSameHostElseDeny", "", ""), PermissionDecision::Grant);
}

// Cookies --------------------------------------------------------------------------

struct CookieCase {
  const char* header;
  // Supplies the domain, and the path when the header gives none. A text that is not a URL yields
  // no cookies at all.
  const char* url;
  std::vector<HTTPCookie> expected;
};

class SetCookieParserTest : public testing::TestWithParam<CookieCase> {};

TEST_P(SetCookieParserTest, checksThatHeadersBecomeCookies) {
  // The 1000 is the current time in seconds. Passing it in keeps Max-Age results fixed: 60 becomes
  // an expiry of 1060.
  EXPECT_EQ(cookiesFromSetCookieHeader(GetParam().header, GetParam().url, 1000), GetParam().expected);
}

// Builds an expected cookie from its parts. Leaving out the last three gives a session cookie that
// is neither secure nor limited to HTTP.
HTTPCookie cookie(std::string name, std::string value, std::string domain, std::string path,
                  std::optional<std::int64_t> expires = std::nullopt, bool secure = false, bool httpOnly = false) {
  HTTPCookie result;
  result.name = std::move(name);
  result.value = std::move(value);
  result.domain = std::move(domain);
  result.path = std::move(path);
  result.expires = expires;
  result.secure = secure;
  result.httpOnly = httpOnly;
  return result;
}

// Without Path, the directory of the URL is used: /dir/page gives /dir. The comma inside an
// Expires date does not split the header, while the one before b=2 does. A Domain that covers the
// host is stored with a leading dot, and one that does not rejects the cookie. Pairs lacking a
// name or an equals sign are skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, SetCookieParserTest,
    testing::Values(
        CookieCase{"a=1", "http://127.0.0.1:8080/dir/page", {cookie("a", "1", "127.0.0.1", "/dir")}},
        CookieCase{"a=1; Path=/; Max-Age=60; Secure; HttpOnly",
                   "https://shop.example.test/",
                   {cookie("a", "1", "shop.example.test", "/", 1060, true, true)}},
        CookieCase{"a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT, b=2",
                   "http://example.test/",
                   {cookie("a", "1", "example.test", "/", 1445412480), cookie("b", "2", "example.test", "/")}},
        CookieCase{"a=1; Domain=example.test", "http://www.example.test/", {cookie("a", "1", ".example.test", "/")}},
        CookieCase{"a=1; Domain=other.test", "http://www.example.test/", {}},
        CookieCase{"=1, novalue", "http://example.test/", {}},
        CookieCase{"a=1", "not a url", {}}));

TEST(HTTPCookieStorageTest, checksThatCookiesWithAnExpiryOutliveTheStorageAndSessionCookiesDoNot) {
  // The process id keeps test runs going on at the same time out of each other's files.
  auto directory = std::filesystem::temp_directory_path() / ("cookie-storage-" + std::to_string(::getpid()));
  // Removes leftovers of an earlier run with the same id. The directory is then absent, so the
  // storage has to create it when it writes.
  std::filesystem::remove_all(directory);
  auto file = directory / "Cookies.json";
  {
    // The inner block destroys this storage before the file is opened again, so what the second
    // one holds can have come from the file alone.
    HTTPCookieStorage storage(file);
    storage.setCookie(cookie("kept", "1", "example.test", "/", 4102444800));
    storage.setCookie(cookie("session", "2", "example.test", "/"));
    storage.setCookie(cookie("kept", "3", "example.test", "/", 4102444800));  // replaces
    storage.setCookie(cookie("gone", "4", "example.test", "/", 10));           // already expired
    // The two are "kept", whose second value replaced the first, and "session". The cookie that
    // expired at second 10 was not kept at all.
    EXPECT_EQ(storage.cookies().size(), 2u);
  }
  HTTPCookieStorage reopened(file);
  // The surviving cookie has the value "3", so the replacement was written too. The session cookie
  // has no expiry and is gone with the first storage.
  EXPECT_EQ(reopened.cookies(), (std::vector<HTTPCookie>{cookie("kept", "3", "example.test", "/", 4102444800)}));
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace zol::web
