/*
 * Opens bundles laid out in a temporary directory and checks what they report about their
 * information dictionary and resource files. The fixture writes a small bundle with a property
 * list, two files and a directory, and each test opens it anew. Lookups go from a name and an
 * extension to a path, or to nothing when no regular file matches. The last test starts from an
 * empty directory and changes its Info.plist step by step to separate a missing one from a broken
 * one.
 */
#include "platform/foundation/bundle.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_system.h"
#include "platform/foundation/property_list.h"
#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

class BundleTest : public ::testing::Test {
 protected:
  // Uses EXPECT_TRUE because the ASSERT macros return from the function, which a constructor does
  // not allow.
  BundleTest() {
    EXPECT_TRUE(writePropertyList(dir_.path() / "Info.plist",
                                  Value::parse(R"({"CFBundleIdentifier": "com.example.app", "Flag": true})"),
                                  PropertyListFormat::Binary));
    EXPECT_TRUE(fs::writeFileAtomically(dir_.path() / "main.jsbundle", "1;"));
    EXPECT_TRUE(fs::writeFileAtomically(dir_.path() / "README", "no extension"));
    EXPECT_TRUE(fs::createDirectories(dir_.path() / "assets.car"));
  }
  TemporaryDirectory dir_;
};

TEST_F(BundleTest, ReadsTheInfoDictionary) {
  auto bundle = Bundle::open(dir_.path());
  ASSERT_TRUE(bundle) << bundle.error().describe();
  EXPECT_EQ(bundle->bundleIdentifier(), "com.example.app");
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("Flag"), Value(true));
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("Missing"), std::nullopt);
}

// An empty found means that the lookup must give nothing.
struct ResourceCase {
  std::string name;
  std::string extension;
  std::optional<std::string> found;  // file name inside the bundle
};

class BundleResourceTest : public BundleTest, public ::testing::WithParamInterface<ResourceCase> {};

// The extension works with or without its dot. With an empty extension the name is taken as the
// whole file name, so "main.jsbundle" and "README" are both found.
INSTANTIATE_TEST_SUITE_P(
    Lookups, BundleResourceTest,
    ::testing::Values(ResourceCase{"main", "jsbundle", "main.jsbundle"}, ResourceCase{"main", ".jsbundle", "main.jsbundle"},
                      ResourceCase{"main.jsbundle", "", "main.jsbundle"}, ResourceCase{"README", "", "README"},
                      ResourceCase{"main", "js", std::nullopt}, ResourceCase{"missing", "jsbundle", std::nullopt},
                      ResourceCase{"assets", "car", std::nullopt},  // a directory is not a resource file
                      ResourceCase{"../outside", "plist", std::nullopt}, ResourceCase{"", "", std::nullopt}));

TEST_P(BundleResourceTest, FindsOnlyRegularFilesInTheTopDirectory) {
  // A file beside the bundle that a climbing name would reach.
  ASSERT_TRUE(fs::writeFileAtomically(dir_.path().parent_path() / "outside.plist", "x"));
  auto bundle = Bundle::open(dir_.path());
  ASSERT_TRUE(bundle);
  auto url = bundle->urlForResource(GetParam().name, GetParam().extension);
  // Removed before the results are checked: the file lies beside the temporary directory and would
  // not be cleaned up with it.
  std::filesystem::remove(dir_.path().parent_path() / "outside.plist");
  if (GetParam().found) {
    EXPECT_EQ(url, dir_.path() / *GetParam().found);
  } else {
    EXPECT_EQ(url, std::nullopt);
  }
}

TEST_F(BundleTest, LooksResourcesUpOnEveryCall) {
  auto bundle = Bundle::open(dir_.path());
  ASSERT_TRUE(bundle);
  // The miss must not be remembered: the same bundle object finds the file once it exists.
  EXPECT_FALSE(bundle->urlForResource("late", "txt"));
  ASSERT_TRUE(fs::writeFileAtomically(dir_.path() / "late.txt", "x"));
  EXPECT_TRUE(bundle->urlForResource("late", "txt"));
}

TEST(BundleOpenTest, MissingInfoPlistGivesAnEmptyDictionaryButBrokenOnesAndMissingDirectoriesFail) {
  TemporaryDirectory dir;
  auto empty = Bundle::open(dir.path());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->infoDictionary().empty());
  EXPECT_EQ(empty->bundleIdentifier(), "");

  EXPECT_FALSE(Bundle::open(dir.path() / "missing"));

  // From here on the same directory has an Info.plist. First it cannot be parsed, then it is a
  // valid list of two numbers; both make opening fail, unlike having none.
  ASSERT_TRUE(fs::writeFileAtomically(dir.path() / "Info.plist", "garbage"));
  EXPECT_FALSE(Bundle::open(dir.path()));
  ASSERT_TRUE(writePropertyList(dir.path() / "Info.plist", Value::array({1, 2})));
  EXPECT_FALSE(Bundle::open(dir.path())) << "an Info.plist that is not a dictionary";
}

}  // namespace
}  // namespace zol
