#include "storage/subject_public_key_info.h"

namespace zol::storage {
namespace {

constexpr unsigned char kRsaEncryption[] = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                            0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00};

// DER lengths: short form below 128, else 0x80 + n and n big-endian bytes, n as small
// as the length allows (a 2048-bit key's lengths take two).
std::string derLength(std::size_t length) {
  if (length < 128) return std::string(1, static_cast<char>(length));
  std::string bytes;
  for (std::size_t rest = length; rest > 0; rest >>= 8) bytes.insert(bytes.begin(), static_cast<char>(rest & 0xff));
  return std::string(1, static_cast<char>(0x80 + bytes.size())) + bytes;
}

}  // namespace

std::string subjectPublicKeyInfo(std::string_view rsaPublicKeyDer) {
  std::string bitString = "\x03" + derLength(rsaPublicKeyDer.size() + 1);
  bitString.push_back('\0');
  bitString.append(rsaPublicKeyDer);
  std::string body(reinterpret_cast<const char*>(kRsaEncryption), sizeof(kRsaEncryption));
  body += bitString;
  return "\x30" + derLength(body.size()) + body;
}

}  // namespace zol::storage
