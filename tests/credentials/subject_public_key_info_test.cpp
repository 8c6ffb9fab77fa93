// The SubjectPublicKeyInfo header for RSA public keys of several sizes: short and long
// DER lengths, always in the fewest bytes a DER parser accepts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/subject_public_key_info.h"

namespace zol::storage {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text.push_back(static_cast<char>(value));
  return text;
}

TEST(SubjectPublicKeyInfoTest, PrefixesTheAlgorithmAndBitStringWithMinimalLengths) {
  const std::string algorithm = bytes({0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01,
                                       0x05, 0x00});
  struct Case {
    std::size_t keyLength;
    std::string sequenceHeader;
    std::string bitStringHeader;
  };
  for (const Case& test : std::vector<Case>{
           {100, bytes({0x30, 0x76}), bytes({0x03, 0x65, 0x00})},
           {140, bytes({0x30, 0x81, 0x9f}), bytes({0x03, 0x81, 0x8d, 0x00})},             // 1024-bit
           {270, bytes({0x30, 0x82, 0x01, 0x22}), bytes({0x03, 0x82, 0x01, 0x0f, 0x00})},  // 2048-bit
           {526, bytes({0x30, 0x82, 0x02, 0x22}), bytes({0x03, 0x82, 0x02, 0x0f, 0x00})},  // 4096-bit
       }) {
    std::string key(test.keyLength, '\x5a');
    std::string info = subjectPublicKeyInfo(key);
    EXPECT_EQ(info, test.sequenceHeader + algorithm + test.bitStringHeader + key) << test.keyLength;
  }
}

}  // namespace
}  // namespace zol::storage
