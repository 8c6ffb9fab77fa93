/*
 * Checks how DeviceProfile reads a device description from JSON and how it compares system
 * versions. fromJson starts from built-in defaults and overrides the keys it is given, also inside
 * nested objects; an unknown key or an unfit value makes it fail with an error that names the key
 * by its path. load puts file reading in front of that, so its test covers a missing file, broken
 * JSON and a rejected key before a good file. The tests assert success before they read a profile,
 * since a failed result holds an error instead.
 */
#include "platform/device_profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

TEST(DeviceProfileTest, ChecksThatAnEmptyObjectGivesTheBuiltInDevice) {
  // No key is given, so the values below are the defaults that the other tests build on.
  auto profile = DeviceProfile::fromJson(Value::object());
  ASSERT_TRUE(profile) << profile.error().message;
  EXPECT_EQ(profile->model, "iPhone15,2");
  EXPECT_EQ(profile->idiom, "phone");
  EXPECT_EQ(profile->systemVersion, "17.5");
  EXPECT_EQ(profile->screen.width, 393);
  EXPECT_EQ(profile->screen.height, 852);
  EXPECT_EQ(profile->screen.scale, 3);
  EXPECT_EQ(profile->safeAreaInsets, (EdgeInsets{59, 0, 34, 0}));
  EXPECT_FALSE(profile->darkMode);
  EXPECT_EQ(profile->preferredLanguages, std::vector<std::string>{"en-US"});
  EXPECT_EQ(profile->locale, "en_US");
  EXPECT_EQ(profile->timeZone, "UTC");
  EXPECT_TRUE(profile->passcodeSet);
  EXPECT_EQ(profile->biometryType, BiometryType::FaceID);
  EXPECT_TRUE(profile->biometryEnrolled);
  EXPECT_FALSE(profile->appStore);
  EXPECT_EQ(profile->network, Value::object());
}

TEST(DeviceProfileTest, ChecksThatEveryKeyIsRead) {
  // The values checked below all differ from the defaults, so a key left unread would show up as a
  // default.
  Value json = Value::parse(R"({
    "model": "iPad13,1", "idiom": "pad", "systemVersion": "15.1",
    "screen": {"width": 820, "height": 1180, "scale": 2},
    "safeAreaInsets": {"top": 24, "left": 1, "bottom": 20, "right": 2},
    "darkMode": true, "preferredLanguages": ["de-DE", "en-US"], "locale": "de_DE",
    "timeZone": "Europe/Berlin", "passcodeSet": false,
    "biometry": {"type": "TouchID", "enrolled": false}, "appStore": true,
    "network": {"fcm": "http://127.0.0.1:9000", "reachable": false}})");
  auto profile = DeviceProfile::fromJson(json);
  ASSERT_TRUE(profile) << profile.error().message;
  EXPECT_EQ(profile->model, "iPad13,1");
  EXPECT_EQ(profile->idiom, "pad");
  EXPECT_EQ(profile->systemVersion, "15.1");
  EXPECT_EQ(profile->screen.width, 820);
  EXPECT_EQ(profile->screen.height, 1180);
  EXPECT_EQ(profile->screen.scale, 2);
  // The order is top, left, bottom, right. Four different numbers make a swapped pair visible.
  EXPECT_EQ(profile->safeAreaInsets, (EdgeInsets{24, 1, 20, 2}));
  EXPECT_TRUE(profile->darkMode);
  EXPECT_EQ(profile->preferredLanguages, (std::vector<std::string>{"de-DE", "en-US"}));
  EXPECT_EQ(profile->locale, "de_DE");
  EXPECT_EQ(profile->timeZone, "Europe/Berlin");
  EXPECT_FALSE(profile->passcodeSet);
  EXPECT_EQ(profile->biometryType, BiometryType::TouchID);
  EXPECT_FALSE(profile->biometryEnrolled);
  EXPECT_TRUE(profile->appStore);
  // The network object keeps its JSON form, so its entries are looked up by key.
  EXPECT_EQ(profile->network["fcm"], "http://127.0.0.1:9000");
}

TEST(DeviceProfileTest, ChecksThatPartialNestedObjectsKeepTheOtherDefaults) {
  // One key is set in each nested object. The objects are merged into the defaults, so width stays
  // 393 while scale goes from 3 to 2.
  auto profile = DeviceProfile::fromJson(Value::parse(R"({"screen": {"scale": 2}, "biometry": {"type": "none"}})"));
  ASSERT_TRUE(profile) << profile.error().message;
  EXPECT_EQ(profile->screen.width, 393);
  EXPECT_EQ(profile->screen.scale, 2);
  EXPECT_EQ(profile->biometryType, BiometryType::None);
  // Stays true although the type is now none: the two settings are read independently.
  EXPECT_TRUE(profile->biometryEnrolled);
}

struct BadProfileCase {
  const char* name;
  const char* json;
  const char* mentions;  // the key (or fact) the error must name
};

class DeviceProfileRejectsTest : public ::testing::TestWithParam<BadProfileCase> {};

TEST_P(DeviceProfileRejectsTest, ChecksThatTheErrorNamesTheKey) {
  // The inputs are all valid JSON, so a rejection comes from fromJson and not from the parser.
  auto profile = DeviceProfile::fromJson(Value::parse(GetParam().json));
  ASSERT_FALSE(profile);
  // Matches a part of the message, so its wording may change as long as it still names the key.
  EXPECT_NE(profile.error().message.find(GetParam().mentions), std::string::npos) << profile.error().message;
}

// A nested key is expected with its path: "depth" inside "screen" must be reported as
// "screen.depth". The quotes belong to the expected text, so a key cannot match as part of a
// longer word. Values are not converted: the text "393" is no width, 1 is no boolean, and null
// does not mean the default. Ranges count too, as with a scale of 0 or an inset of -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceProfileRejectsTest,
    ::testing::Values(
        BadProfileCase{"NotAnObject", R"([1, 2])", "JSON object"},
        BadProfileCase{"UnknownKey", R"({"model": "x", "colour": "red"})", "\"colour\""},
        BadProfileCase{"UnknownNestedScreenKey", R"({"screen": {"width": 300, "depth": 1}})", "\"screen.depth\""},
        BadProfileCase{"UnknownNestedInsetKey", R"({"safeAreaInsets": {"middle": 1}})", "\"safeAreaInsets.middle\""},
        BadProfileCase{"UnknownBiometryKey", R"({"biometry": {"kind": "FaceID"}})", "\"biometry.kind\""},
        BadProfileCase{"ModelNotText", R"({"model": 15})", "\"model\""},
        BadProfileCase{"IdiomUnknown", R"({"idiom": "watch"})", "\"idiom\""},
        BadProfileCase{"VersionNotText", R"({"systemVersion": 17.5})", "\"systemVersion\""},
        BadProfileCase{"VersionNotAVersion", R"({"systemVersion": "seventeen"})", "\"systemVersion\""},
        BadProfileCase{"ScreenNotObject", R"({"screen": [393, 852, 3]})", "\"screen\""},
        BadProfileCase{"ScreenWidthText", R"({"screen": {"width": "393"}})", "\"screen.width\""},
        BadProfileCase{"ScreenScaleZero", R"({"screen": {"scale": 0}})", "\"screen.scale\""},
        BadProfileCase{"InsetNegative", R"({"safeAreaInsets": {"top": -1}})", "\"safeAreaInsets.top\""},
        BadProfileCase{"InsetBoolean", R"({"safeAreaInsets": {"bottom": true}})", "\"safeAreaInsets.bottom\""},
        BadProfileCase{"DarkModeText", R"({"darkMode": "yes"})", "\"darkMode\""},
        BadProfileCase{"LanguagesText", R"({"preferredLanguages": "en-US"})", "\"preferredLanguages\""},
        BadProfileCase{"LanguagesWithNumber", R"({"preferredLanguages": ["en-US", 7]})", "\"preferredLanguages\""},
        BadProfileCase{"LocaleNull", R"({"locale": null})", "\"locale\""},
        BadProfileCase{"TimeZoneNumber", R"({"timeZone": 0})", "\"timeZone\""},
        BadProfileCase{"PasscodeNumber", R"({"passcodeSet": 1})", "\"passcodeSet\""},
        BadProfileCase{"BiometryTypeUnknown", R"({"biometry": {"type": "IrisID"}})", "\"biometry.type\""},
        BadProfileCase{"BiometryTypeNotText", R"({"biometry": {"type": 2}})", "\"biometry.type\""},
        BadProfileCase{"BiometryEnrolledText", R"({"biometry": {"enrolled": "no"}})", "\"biometry.enrolled\""},
        BadProfileCase{"AppStoreNull", R"({"appStore": null})", "\"appStore\""},
        BadProfileCase{"NetworkNotObject", R"({"network": "offline"})", "\"network\""},
        BadProfileCase{"NetworkReachableText", R"({"network": {"reachable": "no"}})", "\"network.reachable\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceProfileTest, ChecksThatLoadReportsUnreadableAndMalformedFiles) {
  TemporaryDirectory directory;
  // This file is not created, and the error must say which path could not be read.
  auto missing = DeviceProfile::load((directory.path() / "absent.json").string());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("absent.json"), std::string::npos);

  auto broken = directory.path() / "broken.json";
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before load opens it.
  std::ofstream(broken) << "{\"model\": ";
  auto malformed = DeviceProfile::load(broken.string());
  ASSERT_FALSE(malformed);
  EXPECT_NE(malformed.error().message.find("not valid JSON"), std::string::npos);

  auto unknown = directory.path() / "unknown.json";
  // Valid JSON with an unknown key: reading and parsing succeed, and the error from the key check
  // has to come back through load.
  std::ofstream(unknown) << R"({"notch": true})";
  auto rejected = DeviceProfile::load(unknown.string());
  ASSERT_FALSE(rejected);
  EXPECT_NE(rejected.error().message.find("\"notch\""), std::string::npos);

  auto good = directory.path() / "good.json";
  // The success case shows that the failures above come from the contents and not from load
  // refusing files in this directory.
  std::ofstream(good) << R"({"darkMode": true})";
  auto loaded = DeviceProfile::load(good.string());
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_TRUE(loaded->darkMode);
}

// `atLeast` is the expected answer to whether `version` is major.minor or later.
struct VersionCase {
  const char* version;
  int major;
  int minor;
  bool atLeast;
};

class SystemVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SystemVersionTest, ChecksTheVersionComparison) {
  DeviceProfile profile;
  // Set directly on a default profile, which keeps JSON reading out of this test.
  profile.systemVersion = GetParam().version;
  EXPECT_EQ(profile.systemVersionAtLeast(GetParam().major, GetParam().minor), GetParam().atLeast)
      << GetParam().version << " >= " << GetParam().major << "." << GetParam().minor;
}

// Parts compare as numbers, major first. 15.10 is at least 15.9 because 10 > 9, though as a
// decimal it would be smaller, and 17.5 passes 16.9 on the major alone. A missing minor counts as
// 0, so 16 meets 16.0 but not 16.1. The third part of 26.0.1 does not get in the way of matching
// 26.0.
INSTANTIATE_TEST_SUITE_P(Cases, SystemVersionTest,
                         ::testing::Values(VersionCase{"17.5", 17, 0, true}, VersionCase{"17.5", 17, 5, true},
                                           VersionCase{"17.5", 17, 6, false}, VersionCase{"17.5", 18, 0, false},
                                           VersionCase{"17.5", 16, 9, true}, VersionCase{"15.1", 15, 1, true},
                                           VersionCase{"16", 16, 0, true}, VersionCase{"16", 16, 1, false},
                                           VersionCase{"26.0.1", 26, 0, true}, VersionCase{"15.10", 15, 9, true}));

}  // namespace
}  // namespace zol
