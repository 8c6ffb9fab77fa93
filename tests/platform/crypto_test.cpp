/*
 * Checks MD5, SHA-256, Base64 and UUID generation against fixed answers and patterns. The MD5 and
 * Base64 vectors are value-parameterized: each row becomes a test of its own, read through
 * GetParam(). Valid Base64 rows are run in both directions, while malformed texts have a separate
 * fixture because they have no bytes to compare with. The tests share no state, so they may run in
 * any order.
 */
#include "platform/foundation/crypto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace zol {
namespace {

struct DigestCase {
  std::string input;
  std::string md5;
};

class Md5Test : public ::testing::TestWithParam<DigestCase> {};

// RFC 1321 test suite.
INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5Test,
                         ::testing::Values(DigestCase{"", "d41d8cd98f00b204e9800998ecf8427e"},
                                           DigestCase{"a", "0cc175b9c0f1b6a831c399e269772661"},
                                           DigestCase{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                                           DigestCase{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                                           DigestCase{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                                                      "57edf4a22be3c955ac49da2e2107b67a"}));

TEST_P(Md5Test, MatchesTheKnownDigest) { EXPECT_EQ(crypto::md5Hex(GetParam().input), GetParam().md5); }

TEST(CryptoTest, Md5HashesUtf8BytesAndSha256MatchesTheKnownVector) {
  // The two bytes are the UTF-8 form of one character; the digest covers the bytes as given.
  EXPECT_EQ(crypto::md5Hex("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");  // "é"
  EXPECT_EQ(crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct Base64Case {
  std::string bytes;
  std::string text;
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

// RFC 4648 vectors plus bytes that need every alphabet corner.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Test,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                                           Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
                                           Base64Case{std::string("\xfb\xff\x00", 3), "+/8A"}));

TEST_P(Base64Test, EncodesAndDecodesBothWays) {
  EXPECT_EQ(crypto::base64Encode(GetParam().bytes), GetParam().text);
  auto decoded = crypto::base64Decode(GetParam().text);
  // Stops here on a refusal, because the next line dereferences the result.
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, GetParam().bytes);
}

class Base64RejectTest : public ::testing::TestWithParam<std::string> {};

// "Zg" and "Zg=" lack padding to four characters, and "Z===" carries 6 bits, too few for a byte.
// The others have a character outside the alphabet ('!' or a space), or padding at the start, in
// the middle, or before more data.
INSTANTIATE_TEST_SUITE_P(Malformed, Base64RejectTest,
                         ::testing::Values("Zg", "Zg=", "Z===", "Zm9v!A==", "=Zm9", "Zg==Zg==", "Zm 9v", "Zm=v"));

TEST_P(Base64RejectTest, RejectsMalformedText) { EXPECT_FALSE(crypto::base64Decode(GetParam())); }

TEST(CryptoTest, UuidStringIsAnUpperCaseVersion4UuidAndDiffersEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const auto uuid = crypto::uuidString();
    // The 4 that opens the third group is the version; 8, 9, A or B opening the fourth has the top
    // bits 10 of the standard variant.
    EXPECT_THAT(uuid, ::testing::MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));
    seen.insert(uuid);
  }
  // The set drops duplicates, so 100 entries mean that no value came twice.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace zol
