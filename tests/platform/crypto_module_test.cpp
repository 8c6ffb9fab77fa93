// Checks the cryptography module through the loader that programs use: known answers
// for each function, refusals of malformed input, and the error of a missing module.
#include "platform/linux/crypto/crypto_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/foundation/random_bytes.h"
#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

// Takes two digits per turn, so "530f" gives the bytes 0x53 and 0x0f. A last single digit is
// dropped without notice, and std::stoi throws on a pair that does not start with a hex digit.
std::string fromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    // A pair gives 0 to 255; the cast keeps the same eight bits even where char is signed, so the
    // result compares equal to raw digest bytes.
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

class CryptoModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so the tests may use module_
    // without a null check.
    ASSERT_TRUE(crypto::cryptoModule()) << crypto::cryptoModule().error().describe();
    module_ = *crypto::cryptoModule();
  }
  // Borrowed from the loader; the fixture does not free it.
  const crypto::CryptoModule* module_ = nullptr;
};

TEST_F(CryptoModuleTest, checksThatEachDigestMatchesItsKnownAnswer) {
  struct Case {
    crypto::DigestAlgorithm algorithm;
    std::string hex;
  };
  for (const Case& c : {Case{crypto::DigestAlgorithm::MD5, "900150983cd24fb0d6963f7d28e17f72"},
                        Case{crypto::DigestAlgorithm::SHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
                        Case{crypto::DigestAlgorithm::SHA256,
                             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}}) {
    // The three cases hash the same three bytes. The expected texts of 32, 40 and 64 digits decode
    // to 16, 20 and 32 raw bytes, so a digest returned as hex text or cut short would not compare
    // equal.
    auto digest = crypto::digest(c.algorithm, "abc");
    ASSERT_TRUE(digest) << digest.error().describe();
    EXPECT_EQ(*digest, fromHex(c.hex)) << c.hex;
  }
}

// The published AES-256-GCM test vectors (cases 13 and 14 of the original GCM paper).
TEST_F(CryptoModuleTest, checksThatSealingMatchesTheGcmVectorsAndOpensAgain) {
  const std::string key(32, '\0');
  const std::string nonce(12, '\0');
  auto empty = module_->sealAes256Gcm(key, nonce, "", "");
  ASSERT_TRUE(empty) << empty.error().describe();
  // With no plaintext the output is the 16-byte authentication tag alone, hence 32 hex digits.
  EXPECT_EQ(*empty, fromHex("530f8afbc74536b9a963b4f1c4cb738b"));

  auto sealed = module_->sealAes256Gcm(key, nonce, std::string(16, '\0'), "");
  ASSERT_TRUE(sealed);
  // 64 digits are 32 bytes: 16 of ciphertext, then the 16-byte tag. The comparison therefore fixes
  // the order in which the two are joined as well as their values.
  EXPECT_EQ(*sealed, fromHex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"));
  auto opened = module_->openAes256Gcm(key, nonce, *sealed, "");
  ASSERT_TRUE(opened) << opened.error().describe();
  EXPECT_EQ(*opened, std::string(16, '\0'));
}

TEST_F(CryptoModuleTest, checksThatAlteredOrMalformedInputDoesNotOpen) {
  const std::string key(32, 'k');
  const std::string nonce(12, 'n');
  auto sealed = module_->sealAes256Gcm(key, nonce, "secret", "owner");
  ASSERT_TRUE(sealed);
  std::string flipped = *sealed;
  // Changes one bit and keeps the length, so the refusal has to come from the tag check and not
  // from a size check.
  flipped[0] = static_cast<char>(flipped[0] ^ 1);
  std::string otherKey = key;
  otherKey[31] = 'x';

  EXPECT_FALSE(module_->openAes256Gcm(key, nonce, flipped, "owner"));
  EXPECT_FALSE(module_->openAes256Gcm(key, nonce, *sealed, "other owner"));
  EXPECT_FALSE(module_->openAes256Gcm(otherKey, nonce, *sealed, "owner"));
  // 15 bytes are one short of a tag, so there is nothing that could be verified.
  EXPECT_FALSE(module_->openAes256Gcm(key, nonce, sealed->substr(0, 15), "owner"));
  EXPECT_FALSE(module_->sealAes256Gcm(key.substr(0, 16), nonce, "secret", "owner")) << "a 128-bit key";
  EXPECT_FALSE(module_->openAes256Gcm(key, nonce.substr(0, 8), *sealed, "owner")) << "a short nonce";
  // The unaltered input opens with the same arguments, which shows that the refusals above come
  // from the one thing changed in each call.
  EXPECT_TRUE(module_->openAes256Gcm(key, nonce, *sealed, "owner"));
}

TEST_F(CryptoModuleTest, checksThatAGeneratedKeySignsAndAForeignKeyIsRefused) {
  auto pair = module_->generateRsaKeyPair(1024);
  ASSERT_TRUE(pair) << pair.error().describe();
  // 0x30 is the tag byte that starts a SEQUENCE in DER.
  EXPECT_EQ(pair->publicKey[0], '\x30') << "a DER sequence";
  auto signature = module_->signRsaSha256(pair->privateKey, "message");
  ASSERT_TRUE(signature) << signature.error().describe();
  // An RSA signature is as long as the modulus, whatever the message: 1024 / 8 = 128 bytes.
  EXPECT_EQ(signature->size(), 128u);
  EXPECT_FALSE(module_->signRsaSha256("not a key", "message"));
}

// Without the module the host still starts; the first use fails, saying where it looked.
TEST(CryptoLoaderTest, checksThatAMissingModuleNamesWhereItWasLookedFor) {
  TemporaryDirectory directory;
  // The search list is passed in and holds just this directory, into which the test puts nothing.
  auto module = crypto::openCryptoModule({directory.path()});
  ASSERT_FALSE(module);
  EXPECT_EQ(module.error().domain, "crypto");
  EXPECT_EQ(module.error().message,
            "No cryptography: the module libzolcrypto.so was not found in " + directory.path().string());
}

TEST(RandomBytesTest, checksThatEveryByteIsFilledAndCallsDiffer) {
  std::string first = crypto::randomBytes(4096);
  std::string second = crypto::randomBytes(4096);
  ASSERT_EQ(first.size(), 4096u);
  // Two independent runs of 4096 random bytes practically never match, so equality would mean
  // repeated output.
  EXPECT_NE(first, second);
  // A buffer left partly unfilled would keep its zeros: 4096 random bytes hold about 16.
  EXPECT_LT(std::count(first.begin(), first.end(), '\0'), 64);
  EXPECT_TRUE(crypto::randomBytes(0).empty());
}

}  // namespace
}  // namespace zol
