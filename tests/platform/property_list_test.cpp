/*
 * Checks that values survive being written to and read from property lists, and that what the
 * format cannot hold is refused with the path of the offending value. The round-trip tests run
 * once for XML and once for binary, writing into a temporary directory. The others parse fixed
 * text or read a file that is not there, and look at the converted value or the error.
 */
#include "platform/foundation/property_list.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_system.h"
#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

class PropertyListRoundTripTest : public ::testing::TestWithParam<PropertyListFormat> {
 protected:
  TemporaryDirectory dir_;
};

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTripTest,
                         ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary),
                         [](const auto& info) { return info.param == PropertyListFormat::Xml ? "Xml" : "Binary"; });

TEST_P(PropertyListRoundTripTest, KeepsEveryTypeAndTheKeyOrder) {
  // Picked to break careless conversions: 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, the keys are not sorted, at either level, and <&> needs escaping in XML. Comparing dumps
  // compares the key order as well.
  const Value original = Value::parse(R"({
    "zeta": "last letter first",
    "alpha": {"b": 2, "a": 1, "nested": [true, false, "x", 1.5]},
    "mid": -42,
    "big": 9007199254740993,
    "unicode": "héllo ✓ <&>",
    "empty": "",
    "emptyList": [],
    "emptyDictionary": {}
  })");
  const auto path = dir_.path() / "round.plist";
  ASSERT_TRUE(writePropertyList(path, original, GetParam()));
  auto read = readPropertyList(path);
  ASSERT_TRUE(read) << read.error().describe();
  EXPECT_EQ(read->dump(), original.dump());
}

TEST_P(PropertyListRoundTripTest, RefusesNullAndNamesWhereItIs) {
  // The null is the second element of the list, so its path ends in index 1.
  const Value withNull = Value::parse(R"({"outer": {"list": [1, null]}})");
  auto written = writePropertyList(dir_.path() / "null.plist", withNull, GetParam());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("/outer/list/1"), std::string::npos) << written.error().message;
  // The refusal must leave no partly written file behind.
  EXPECT_FALSE(fs::exists(dir_.path() / "null.plist"));
  EXPECT_FALSE(isPropertyListCompatible(withNull));
  EXPECT_TRUE(isPropertyListCompatible(Value::parse(R"({"a": [1, "b"]})")));
}

TEST_P(PropertyListRoundTripTest, RefusesUnsignedIntegersBeyondTheSignedRangeInsteadOfFlippingTheirSign) {
  // This is 2^64 - 1, which would read back as -1 if stored in a signed 64-bit integer.
  const Value tooBig = Value::parse(R"({"n": 18446744073709551615})");
  auto written = writePropertyList(dir_.path() / "big.plist", tooBig, GetParam());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("/n"), std::string::npos) << written.error().message;
  // The two ends of the signed 64-bit range, which must still be accepted.
  const Value largest = Value::parse(R"({"n": 9223372036854775807, "m": -9223372036854775808})");
  ASSERT_TRUE(writePropertyList(dir_.path() / "largest.plist", largest, GetParam()));
  EXPECT_EQ(readPropertyList(dir_.path() / "largest.plist")->dump(), largest.dump());
}

TEST(PropertyListTest, ReadsDatesAsIso8601AndDataAsBase64) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>when</key><date>2024-03-05T06:07:08Z</date>
  <key>bytes</key><data>aGVsbG8=</data>
  <key>real</key><real>2.5</real>
</dict>
</plist>)";
  // Dates and data have no type of their own in the result: both come back as strings, with the
  // data still in base64.
  auto value = parsePropertyList(xml);
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["when"], "2024-03-05T06:07:08Z");
  EXPECT_EQ((*value)["bytes"], "aGVsbG8=");
  EXPECT_EQ((*value)["real"], 2.5);
}

class MalformedPropertyListTest : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Inputs, MalformedPropertyListTest,
                         ::testing::Values("", "not a plist", "<plist><dict><key>a</key>", "bplist00\x01\x02"));

TEST_P(MalformedPropertyListTest, IsAnErrorNotACrash) {
  auto value = parsePropertyList(GetParam());
  EXPECT_FALSE(value);
}

TEST(PropertyListTest, ReadingAMissingFileReportsEnoent) {
  TemporaryDirectory dir;
  auto value = readPropertyList(dir.path() / "missing.plist");
  ASSERT_FALSE(value);
  // The system's own error code comes through, so a caller can tell a missing file from a
  // malformed one.
  EXPECT_EQ(value.error().domain, "posix");
  EXPECT_EQ(value.error().code, ENOENT);
}

}  // namespace
}  // namespace zol
