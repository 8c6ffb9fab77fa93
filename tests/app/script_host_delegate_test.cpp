/*
 * Writes files into a temporary main bundle, points a ScriptHostDelegate at it and compares the
 * optional paths it gives back. bundleLocation does the lookup and sourceLocation gives the same
 * answer through it. An empty optional means the bundle holds no match.
 */
#include "app/script_host_delegate.h"

#include <gtest/gtest.h>

#include "platform/testing/test_environment.h"

namespace zol {
namespace {

class ScriptHostDelegateTest : public ::testing::Test {
 protected:
  TestEnvironment test_;
};

TEST_F(ScriptHostDelegateTest, ChecksThatBothLocationsNameTheBundlesMainJsbundle) {
  auto written = test_.writeBundleFile("main.jsbundle", "AppRegistry;");
  ScriptHostDelegate delegate(test_.mainBundle());
  EXPECT_EQ(delegate.bundleLocation(), written);
  EXPECT_EQ(delegate.sourceLocation(nullptr), written);
}

TEST_F(ScriptHostDelegateTest, ChecksThatOtherNamesAndPlacesAreNotTaken) {
  test_.writeBundleFile("index.jsbundle", "x");
  test_.writeBundleFile("main.js", "x");
  // The right file name one directory down must not match, so the lookup may not search
  // subdirectories.
  test_.writeBundleFile("assets/main.jsbundle", "x");
  ScriptHostDelegate delegate(test_.mainBundle());
  EXPECT_EQ(delegate.bundleLocation(), std::nullopt);
  EXPECT_EQ(delegate.sourceLocation(nullptr), std::nullopt);
}

TEST_F(ScriptHostDelegateTest, ChecksThatTheLookupRunsOnEveryCall) {
  // Built before the file exists and still used after its removal, so a path remembered at
  // construction or from an earlier call would fail here.
  ScriptHostDelegate delegate(test_.mainBundle());
  EXPECT_EQ(delegate.bundleLocation(), std::nullopt);
  auto written = test_.writeBundleFile("main.jsbundle", "x");
  EXPECT_EQ(delegate.bundleLocation(), written);
  std::filesystem::remove(written);
  EXPECT_EQ(delegate.sourceLocation(nullptr), std::nullopt);
}

class RelocatedHostDelegate : public ScriptHostDelegate {
 public:
  using ScriptHostDelegate::ScriptHostDelegate;
  std::optional<std::filesystem::path> bundleLocation() const override { return "/elsewhere/app.jsbundle"; }
};

TEST_F(ScriptHostDelegateTest, ChecksThatSourceLocationHonoursAnOverriddenBundleLocation) {
  test_.writeBundleFile("main.jsbundle", "x");
  RelocatedHostDelegate delegate(test_.mainBundle());
  // Calling through the base type, with a real main.jsbundle present, shows that sourceLocation
  // reaches the override instead of looking in the bundle itself.
  const ScriptHostDelegate& base = delegate;
  EXPECT_EQ(base.sourceLocation(nullptr), std::filesystem::path("/elsewhere/app.jsbundle"));
  // Any runtime pointer gives the same answer.
  EXPECT_EQ(base.sourceLocation(reinterpret_cast<const ScriptRuntime*>(&delegate)),
            std::filesystem::path("/elsewhere/app.jsbundle"));
}

}  // namespace
}  // namespace zol
