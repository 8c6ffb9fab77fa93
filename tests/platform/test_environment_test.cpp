/*
 * Builds a test device in an inner scope, checks its directories, bundle, defaults and dispatch,
 * then checks that its root is gone once the scope closes.
 */
#include "platform/testing/test_environment.h"

#include <gtest/gtest.h>

namespace zol {
namespace {

TEST(TestEnvironmentTest, LaysOutADeviceAndRemovesItOnDestruction) {
  std::filesystem::path root;
  {
    TestEnvironment::Options options;
    options.info["ZOLExtraKey"] = "extra";
    TestEnvironment test(options);
    // Copied out, because test no longer exists when the root is checked at the end.
    root = test.root();
    Environment& environment = test.environment();
    EXPECT_EQ(environment.mainBundle.bundleIdentifier(), kTestBundleIdentifier);
    EXPECT_EQ(environment.mainBundle.objectForInfoDictionaryKey("ZOLExtraKey"), Value("extra"));
    EXPECT_TRUE(fs::isDirectory(environment.container.directory(SearchPathDirectory::Preferences)));
    EXPECT_TRUE(fs::isDirectory(environment.container.temporaryDirectory()));
    EXPECT_TRUE(fs::isDirectory(environment.deviceDataDirectory));
    EXPECT_EQ(environment.standardUserDefaults.suiteName(), kTestBundleIdentifier);
    EXPECT_EQ(&environment.dispatch, &test.dispatch());

    // The environment reference taken earlier stays live: info values set later show up in its
    // bundle.
    test.setInfoValue("KeyValueStoreExcludeFromBackup", true);
    EXPECT_EQ(environment.mainBundle.objectForInfoDictionaryKey("KeyValueStoreExcludeFromBackup"), Value(true));
    const auto script = test.writeBundleFile("main.jsbundle", "1;");
    EXPECT_EQ(environment.mainBundle.urlForResource("main", "jsbundle"), script);
    // A default set just before destruction must not leave the directory behind.
    test.standardUserDefaults().setObject("written", 1);
  }
  EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace zol
