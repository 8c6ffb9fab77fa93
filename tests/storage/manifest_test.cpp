// The manifest's JSON text, UTF-16 counting and encoding detection: pure rules.

#include <gtest/gtest.h>

#include "platform/value.h"
#include "storage/manifest.h"
#include "storage/storage_file.h"
#include "storage/text_encoding.h"

namespace zol::storage {
namespace {

// Checks the text rules the store's manifest rests on, mostly through tables of cases. Manifests
// are serialised and parsed back, once by the general JSON parser and once by Manifest::parse, and
// hand-written texts show what the parser accepts, skips or rejects. The remaining tests feed raw
// bytes to the UTF-8 check, the UTF-16 counter and the encoding detection, first as short samples
// and then at shifting offsets in a longer text.
struct RoundTripCase {
  const char* name;
  std::string key;
  // No value is written as JSON null and must stay distinct from an empty string.
  std::optional<std::string> value;
};

class ManifestRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ManifestRoundTripTest, SerialisesToJsonThatParsesBackTheSame) {
  Manifest manifest;
  manifest.set(GetParam().key, GetParam().value);
  // A second member makes the text need a separator. A case must not use the key "plain", or the
  // size of 2 expected below would not hold.
  manifest.set("plain", "text");
  const std::string text = manifest.serialize();

  // Any JSON reader must read it the same way.
  const Value json = Value::parse(text);
  EXPECT_EQ(json.size(), 2u);
  if (GetParam().value) {
    EXPECT_EQ(json.at(GetParam().key), *GetParam().value);
  } else {
    EXPECT_TRUE(json.at(GetParam().key).is_null());
  }

  auto parsed = Manifest::parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->members(), manifest.members());
}

// The control-character value passes its length of 10 because it contains a NUL: built from the
// bare literal, the string would stop after six characters and lose "end".
INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestRoundTripTest,
    ::testing::Values(RoundTripCase{"Null", "file-held", std::nullopt},
                      RoundTripCase{"Empty", "k", ""},
                      RoundTripCase{"QuotesAndBackslashes", "a\"b\\c", "\"\\/\""},
                      RoundTripCase{"ControlCharacters", "tab\tkey", std::string("\n\r\b\f\x01\x1f\0end", 10)},
                      RoundTripCase{"NonAscii", "clé 🔑", "värde ✓ 😀"},
                      RoundTripCase{"JsonLookingValue", "{}", R"({"nested":[1,2,{"x":null}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
  const char* name;
  std::string text;
  bool parses;
  std::size_t members;
  // Compared only when the text parses, so rejected rows just carry 0 here and in members.
  std::size_t skipped;
};

class ManifestParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ManifestParseTest, AcceptsOnlyAnObjectAndSkipsMembersOfOtherTypes) {
  std::size_t skipped = 0;
  auto parsed = Manifest::parse(GetParam().text, &skipped);
  ASSERT_EQ(parsed.has_value(), GetParam().parses);
  if (!parsed) return;
  EXPECT_EQ(parsed->size(), GetParam().members);
  EXPECT_EQ(skipped, GetParam().skipped);
}

// In OtherTypesSkipped the number, object, list and boolean give 4 skipped members and only "a"
// stays. A repeated key collapses into one member and does not count as skipped.
INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestParseTest,
    ::testing::Values(ParseCase{"EmptyObject", "{}", true, 0, 0},
                      ParseCase{"StringsAndNull", R"({"a":"1","b":null})", true, 2, 0},
                      ParseCase{"OtherTypesSkipped", R"({"a":"1","n":5,"o":{"x":"y"},"l":["z"],"t":true})", true, 1, 4},
                      ParseCase{"DuplicateKeyLastWins", R"({"a":"1","a":"2"})", true, 1, 0},
                      ParseCase{"EmptyText", "", false, 0, 0},
                      ParseCase{"Truncated", R"({"a":"1",)", false, 0, 0},
                      ParseCase{"TrailingGarbage", R"({"a":"1"} x)", false, 0, 0},
                      ParseCase{"Array", R"(["a"])", false, 0, 0},
                      ParseCase{"String", R"("a")", false, 0, 0},
                      ParseCase{"Null", "null", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestTest, DuplicateKeyKeepsTheLastValue) {
  auto parsed = Manifest::parse(R"({"a":"1","a":null})");
  ASSERT_TRUE(parsed);
  // Two levels of absence: a null pointer would mean the key is missing, while a pointer to an
  // empty optional means the key is there with a null value, which is what the second "a" leaves.
  ASSERT_NE(parsed->find("a"), nullptr);
  EXPECT_FALSE(parsed->find("a")->has_value());
}

struct TextCase {
  const char* name;
  std::string bytes;
  bool validUtf8;
  // Not compared for invalid UTF-8, so those rows hold 0.
  std::size_t utf16Units;
  long encoding;
};

class TextEncodingTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextEncodingTest, ValidatesUtf8AndCountsUtf16Units) {
  EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().validUtf8);
  if (GetParam().validUtf8) {
    EXPECT_EQ(utf16Length(GetParam().bytes), GetParam().utf16Units);
  }
  EXPECT_EQ(detectEncoding(GetParam().bytes), GetParam().encoding);
}

// The four-byte sample is U+1F600, beyond U+FFFF, hence two units. The invalid samples sit on the
// edges of the rules: C0 AF spells "/" in two bytes, ED A0 80 is the surrogate U+D800, and F4 90
// 80 80 is U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TextEncodingTest,
    ::testing::Values(TextCase{"Ascii", "abc", true, 3, kUtf8Encoding},
                      TextCase{"TwoByte", "\xC3\xA9", true, 1, kUtf8Encoding},
                      TextCase{"ThreeByte", "\xE2\x9C\x93", true, 1, kUtf8Encoding},
                      TextCase{"FourByteIsSurrogatePair", "\xF0\x9F\x98\x80", true, 2, kUtf8Encoding},
                      TextCase{"Latin1", "caf\xE9", false, 0, kIsoLatin1Encoding},
                      TextCase{"Overlong", "\xC0\xAF", false, 0, kIsoLatin1Encoding},
                      TextCase{"EncodedSurrogate", "\xED\xA0\x80", false, 0, kIsoLatin1Encoding},
                      TextCase{"AboveUnicode", "\xF4\x90\x80\x80", false, 0, kIsoLatin1Encoding},
                      TextCase{"TruncatedSequence", "\xE2\x9C", false, 0, kIsoLatin1Encoding},
                      TextCase{"Utf16ByteOrderMark", "\xFF\xFE\x61\x00", false, 0, kUtf16Encoding}),
    [](const auto& info) { return std::string(info.param.name); });

// Long texts are scanned eight bytes at a time: put one character, or one fault, at
// every position of an ASCII text so that it falls in each byte of a word and across
// two words.
TEST(TextEncodingTest, CountsAndValidatesAtEveryPositionOfALongText) {
  struct Character {
    std::string bytes;
    std::size_t units;
  };
  const Character characters[] = {{"a", 1}, {"\xC3\xA9", 1}, {"\xE2\x9C\x93", 1}, {"\xF0\x9F\x98\x80", 2}};
  // The lone C3 is followed by "y" at most positions but ends the text at the last one, so both a
  // wrong and a missing continuation byte are covered.
  const std::string faults[] = {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
  constexpr std::size_t kLength = 40;
  // The upper bound is inclusive so that the character also lands at the very end. At position 6,
  // for example, a four-byte character fills bytes 6 to 9 and crosses from the first word into the
  // second.
  for (std::size_t position = 0; position <= kLength; ++position) {
    for (const Character& character : characters) {
      std::string text = std::string(position, 'x') + character.bytes + std::string(kLength - position, 'y');
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_TRUE(isValidUtf8(text));
      // The filler is always 40 units, so the four-byte character gives 42 and the others 41.
      EXPECT_EQ(utf16Length(text), kLength + character.units);
    }
    for (const std::string& fault : faults) {
      std::string text = std::string(position, 'x') + fault + std::string(kLength - position, 'y');
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_FALSE(isValidUtf8(text));
    }
  }
  // Counting does not depend on the text being valid: continuation bytes add nothing, and each F0
  // lead byte adds two units even with nothing after it, so 64 of them give 128.
  EXPECT_EQ(utf16Length(std::string(1000, '\x80')), 0u);
  EXPECT_EQ(utf16Length(std::string(64, '\xF0')), 128u);
}

}  // namespace
}  // namespace zol::storage
