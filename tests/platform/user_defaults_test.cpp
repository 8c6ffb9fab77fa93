/*
 * Runs UserDefaults against a temporary directory to check what reaches the disk and what survives
 * there. Each suite is one plist file, and changes made through setObject are written by
 * synchronize or by the destructor. Tests of persistence therefore write with one instance and
 * read back with a new one, so that the value must come from the file. The error cases capture the
 * log to check that a failure is also reported there.
 */
#include "platform/foundation/user_defaults.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  std::filesystem::path fileOf(const std::string& suite) const { return dir_.path() / (suite + ".plist"); }
  TemporaryDirectory dir_;
};

TEST_F(UserDefaultsTest, ValuesPersistAcrossInstancesOnSynchronizeAndOnDestruction) {
  {
    UserDefaults defaults(dir_.path(), "com.example.app");
    defaults.setObject("name", "Ada");
    defaults.setObject("nested", Value::parse(R"({"z": 1, "a": [true]})"));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(fs::exists(fileOf("com.example.app")));
    defaults.setObject("late", 7);  // written by the destructor
  }
  UserDefaults reopened(dir_.path(), "com.example.app");
  EXPECT_EQ(reopened.objectForKey("name"), Value("Ada"));
  // The nested value keeps its key order, z before a, and comes back without the spaces of the
  // input.
  EXPECT_EQ(reopened.objectForKey("nested")->dump(), R"({"z":1,"a":[true]})");
  EXPECT_EQ(reopened.objectForKey("late"), Value(7));
}

TEST_F(UserDefaultsTest, SuitesAreSeparateFiles) {
  UserDefaults standard(dir_.path(), "com.example.app");
  UserDefaults named(dir_.path(), "group.shared");
  standard.setObject("key", "standard");
  named.setObject("key", "named");
  EXPECT_TRUE(standard.synchronize());
  EXPECT_TRUE(named.synchronize());
  // New instances read the files again, so these values can't come from the memory of standard or
  // named.
  EXPECT_EQ(UserDefaults(dir_.path(), "group.shared").objectForKey("key"), Value("named"));
  EXPECT_EQ(UserDefaults(dir_.path(), "com.example.app").objectForKey("key"), Value("standard"));
}

TEST_F(UserDefaultsTest, RemovePersistentDomainForgetsKeysAndDeletesTheFile) {
  UserDefaults defaults(dir_.path(), "com.example.app");
  defaults.setObject("key", 1);
  ASSERT_TRUE(defaults.synchronize());
  defaults.removePersistentDomain();
  EXPECT_EQ(defaults.objectForKey("key"), std::nullopt);
  EXPECT_FALSE(fs::exists(fileOf("com.example.app")));
  EXPECT_EQ(UserDefaults(dir_.path(), "com.example.app").objectForKey("key"), std::nullopt);
  defaults.removePersistentDomain();  // nothing left to remove: harmless
}

TEST_F(UserDefaultsTest, SettingNullRemovesAndValuesHoldingNullAreRefused) {
  UserDefaults defaults(dir_.path(), "com.example.app");
  defaults.setObject("key", 1);
  defaults.setObject("key", nullptr);
  EXPECT_EQ(defaults.objectForKey("key"), std::nullopt);

  // Null as the whole value removes the key, but null inside a container is refused: nothing is
  // stored, and one error mentioning the key is logged.
  LogCapture log;
  defaults.setObject("bad", Value::parse(R"({"a": null})"));
  EXPECT_EQ(defaults.objectForKey("bad"), std::nullopt);
  EXPECT_EQ(log.count(LogLevel::Error, "bad"), 1u);
  EXPECT_TRUE(defaults.synchronize()) << "one refused value must not block later writes";
}

struct BoolCase {
  Value stored;
  bool expected;
};

class UserDefaultsBoolTest : public UserDefaultsTest, public ::testing::WithParamInterface<BoolCase> {};

// Numbers are true unless zero, so 0.5 counts as true. Strings go by their content, with YES, true
// and 1 accepted, and an array reads as false.
INSTANTIATE_TEST_SUITE_P(Values, UserDefaultsBoolTest,
                         ::testing::Values(BoolCase{true, true}, BoolCase{false, false}, BoolCase{1, true},
                                           BoolCase{0, false}, BoolCase{0.5, true}, BoolCase{"YES", true},
                                           BoolCase{"true", true}, BoolCase{"1", true}, BoolCase{"no", false},
                                           BoolCase{"", false}, BoolCase{Value::array(), false}));

TEST_P(UserDefaultsBoolTest, BoolForKeyReadsLikeFoundation) {
  UserDefaults defaults(dir_.path(), "com.example.app");
  defaults.setObject("key", GetParam().stored);
  EXPECT_EQ(defaults.boolForKey("key"), GetParam().expected);
  EXPECT_FALSE(defaults.boolForKey("absent"));
}

TEST_F(UserDefaultsTest, UnreadableFileIsSetAsideNotOverwritten) {
  ASSERT_TRUE(fs::writeFileAtomically(fileOf("com.example.app"), "garbage"));
  LogCapture log;
  {
    UserDefaults defaults(dir_.path(), "com.example.app");
    EXPECT_EQ(defaults.objectForKey("key"), std::nullopt);
    // Written when the scope closes. The garbage ends up in com.example.app.plist.corrupt, so the
    // new file can be read back normally.
    defaults.setObject("key", 1);
  }
  EXPECT_EQ(log.count(LogLevel::Error, "unreadable"), 1u);
  auto aside = fileOf("com.example.app");
  aside += ".corrupt";
  EXPECT_EQ(fs::readFile(aside).value(), "garbage");
  EXPECT_EQ(UserDefaults(dir_.path(), "com.example.app").objectForKey("key"), Value(1));
}

TEST_F(UserDefaultsTest, SynchronizeReportsAFailedWrite) {
  // A regular file stands where the defaults expect a directory, so no plist can be created below
  // it, and synchronize returns false and logs the failure.
  const auto blocked = dir_.path() / "not-a-directory";
  ASSERT_TRUE(fs::writeFileAtomically(blocked, "file in the way"));
  LogCapture log;
  UserDefaults defaults(blocked, "com.example.app");
  defaults.setObject("key", 1);
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_GE(log.count(LogLevel::Error, "cannot write"), 1u);
}

}  // namespace
}  // namespace zol
