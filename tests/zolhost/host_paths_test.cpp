/*
 * Checks how the host picks its data directories from environment variables, and which bundle
 * identifiers may name a container. Each test passes a lookup over its own small map in place of
 * the process environment, so the results do not depend on the machine. The data home is checked
 * first, then the container and device directories built on top of it.
 */
#include "zolhost/host_paths.h"

#include <gtest/gtest.h>

#include <map>

namespace zol {
namespace {

// The map is moved into the closure, so the lookup owns its variables and stays valid after the
// argument is gone. An absent name gives nullopt, while a variable set to "" gives an empty
// string; EmptyXdgIgnored needs that difference.
EnvironmentLookup lookupIn(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

struct DataHomeCase {
  const char* name;
  std::map<std::string, std::string> variables;
  const char* expected;  // null: an error
};

class DataHomeTest : public ::testing::TestWithParam<DataHomeCase> {};

TEST_P(DataHomeTest, ChecksWhereZolhostKeepsItsData) {
  auto home = zolhostDataHome(lookupIn(GetParam().variables));
  if (!GetParam().expected) {
    ASSERT_FALSE(home);
    EXPECT_NE(home.error().message.find("--container"), std::string::npos);
    return;
  }
  ASSERT_TRUE(home) << home.error().message;
  EXPECT_EQ(*home, std::filesystem::path(GetParam().expected));
}

// An absolute XDG_DATA_HOME wins over HOME. An empty or relative one is passed over, and a
// relative HOME is an error instead of a path under the working directory. The case names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataHomeTest,
    ::testing::Values(DataHomeCase{"XdgDataHome", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/zolhost"},
                      DataHomeCase{"HomeFallback", {{"HOME", "/home/u"}}, "/home/u/.local/share/zolhost"},
                      DataHomeCase{"EmptyXdgIgnored", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
                                   "/home/u/.local/share/zolhost"},
                      DataHomeCase{"RelativeXdgIgnored", {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
                                   "/home/u/.local/share/zolhost"},
                      DataHomeCase{"Nothing", {}, nullptr},
                      DataHomeCase{"RelativeHome", {{"HOME", "home"}}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostPathsTest, ChecksTheDefaultContainerAndDeviceDirectories) {
  auto lookup = lookupIn({{"XDG_DATA_HOME", "/x"}});
  auto container = defaultContainerDirectory(lookup, "com.zol.mobile.example");
  ASSERT_TRUE(container) << container.error().message;
  EXPECT_EQ(*container, std::filesystem::path("/x/zolhost/containers/com.zol.mobile.example"));
  auto device = defaultDeviceDataDirectory(lookup);
  ASSERT_TRUE(device) << device.error().message;
  EXPECT_EQ(*device, std::filesystem::path("/x/zolhost/device"));
}

struct IdentifierCase {
  const char* identifier;
  bool usable;
};

class BundleIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(BundleIdentifierTest, ChecksThatOnlyPlainIdentifiersNameAContainer) {
  EXPECT_EQ(isUsableBundleIdentifier(GetParam().identifier), GetParam().usable) << GetParam().identifier;
  auto container = defaultContainerDirectory(lookupIn({{"HOME", "/home/u"}}), GetParam().identifier);
  EXPECT_EQ(container.has_value(), GetParam().usable);
  // The parent must be the containers directory itself, which shows that an accepted identifier
  // adds exactly one path component.
  if (container) {
    EXPECT_EQ(container->parent_path(), std::filesystem::path("/home/u/.local/share/zolhost/containers"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BundleIdentifierTest,
                         ::testing::Values(IdentifierCase{"com.zol.mobile.example", true},
                                           IdentifierCase{"Test-App_2", true}, IdentifierCase{"", false},
                                           IdentifierCase{"..", false}, IdentifierCase{".hidden", false},
                                           IdentifierCase{"../../etc", false}, IdentifierCase{"com/zol", false},
                                           IdentifierCase{"/abs", false}, IdentifierCase{"com zol", false}));

}  // namespace
}  // namespace zol
