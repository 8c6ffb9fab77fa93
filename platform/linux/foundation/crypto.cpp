/*
 * Turns bytes into text forms: hexadecimal digests, Base64 in both directions, and random UUIDs.
 * The two digest functions share one path that looks up the algorithm, computes the digest and
 * stops the process on failure. Decoding is the only operation here that reports an error to its
 * caller.
 */
#include "platform/foundation/crypto.h"

#include <cstdlib>

#include "platform/foundation/random_bytes.h"
#include "platform/linux/crypto/crypto_loader.h"
#include "platform/log.h"

namespace zol::crypto {
namespace {

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // char may be signed, and a byte such as 0xE3 would then be negative and index outside the
    // table. As unsigned it splits into 14 and 3, giving "e3".
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

// Callers name files after the digest and have no way to report a failure; an empty or
// made-up name would mix up their data, so the process stops instead.
std::string digestHex(DigestAlgorithm algorithm, std::string_view bytes) {
  auto digest = crypto::digest(algorithm, bytes);
  if (!digest) {
    log::error("Crypto", "cannot compute a digest: " + digest.error().message);
    std::abort();
  }
  return toHex(*digest);
}

// Returns -1 for anything outside the alphabet, including '=', which the decoder has to handle
// before it calls this.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string md5Hex(std::string_view text) { return digestHex(DigestAlgorithm::MD5, text); }

std::string sha256Hex(std::string_view bytes) { return digestHex(DigestAlgorithm::SHA256, bytes); }

// Packs three bytes into 24 bits and writes them as four 6-bit digits. One or two bytes left over
// are filled with zero bits and padded with '=': "Man" gives "TWFu", "Ma" gives "TWE=" and "M"
// gives "TQ==".
std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as an addition because size() - 2 would wrap to a huge number for inputs shorter than
  // two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// Strict like NSData initWithBase64EncodedString:options:0 — whitespace is an error,
// padding is required.
Expected<std::string> base64Decode(std::string_view text) {
  auto invalid = [] { return unexpected(Error::make("base64", 1, "invalid Base64 text")); };
  // Whole groups of four also keep text[i + j] in range below. Empty text passes and decodes to an
  // empty string.
  if (text.size() % 4 != 0) return invalid();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding counts only in the last two places of the last group; anywhere else '=' falls
      // through to base64Value and is rejected.
      if (c == '=' && last && j >= 2) {
        values[j] = 0;
        ++padding;
        continue;
      }
      // Nothing may follow a padding character within the group, so "TQ=A" is an error.
      if (padding > 0) return invalid();
      values[j] = base64Value(c);
      if (values[j] < 0) return invalid();
    }
    const unsigned v = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    out.push_back(static_cast<char>((v >> 16) & 0xff));
    // Each '=' stands for one byte that was not there: "TQ==" has two and yields only "M".
    if (padding < 2) out.push_back(static_cast<char>((v >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(v & 0xff));
  }
  return out;
}

std::string uuidString() {
  std::string bytes = randomBytes(16);
  // Bytes 6 and 8 carry the version (4, random) and the variant, and the other bits stay random.
  // From 0xFF they become 0x4F and 0xBF, so the third group starts with 4 and the fourth with 8,
  // 9, A or B.
  bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in total.
    // The digits are upper case, unlike those of toHex.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

}  // namespace zol::crypto
