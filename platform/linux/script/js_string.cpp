/*
 * Converts text between UTF-8 and the UTF-16 units JavaScriptCore uses, and wraps the engine's
 * strings in an owning handle. Malformed input does not fail in either direction: the bad part
 * becomes U+FFFD and decoding goes on. The JsString constructor and toUtf16 both rest on
 * appendUtf16, while valueToUtf8 adopts the engine's string copy and hands it to toUtf8.
 */
#include "platform/linux/script/js_string.h"

namespace zol::jsc {

// Length and data go to the engine separately, so a NUL inside the text is kept and does not end
// the string.
JsString::JsString(std::string_view utf8) {
  std::u16string wide = toUtf16(utf8);
  string_ = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(wide.data()), wide.size());
}

namespace {
// Writes one code point as one to four bytes. U+20AC takes the three-byte branch: 0xE0|2, 0x80|2,
// 0x80|0x2C, giving E2 82 AC. The caller must have replaced surrogates already, since they would
// be encoded here like other values.
void appendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

std::string toUtf8(JSStringRef string) {
  const JSChar* units = JSStringGetCharactersPtr(string);
  std::size_t length = JSStringGetLength(string);
  std::string out;
  // One byte per unit is exact for ASCII and a lower bound otherwise; the string grows when
  // needed.
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t unit = units[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    // A pair is joined only if the second unit exists and is a low surrogate. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra increment skips the unit already
    // used.
    if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(units[i + 1])) {
      appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendCodePoint(out, 0xFFFD);
    } else {
      appendCodePoint(out, unit);
    }
  }
  return out;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  appendUtf16(out, utf8);
  return out;
}

void appendUtf16(std::u16string& out, std::string_view utf8) {
  const std::size_t size = utf8.size();
  // Most texts are ASCII: widen that run without the decoder's per-unit checks.
  std::size_t i = 0;
  while (i < size && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
  // `out` may already hold text, so the ASCII run is written after its present end.
  const std::size_t start = out.size();
  out.resize(start + i);
  for (std::size_t index = 0; index < i; ++index) out[start + index] = static_cast<unsigned char>(utf8[index]);
  auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(utf8[index]); };
  auto isContinuation = [&](std::size_t index) { return index < size && (byteAt(index) & 0xC0) == 0x80; };
  while (i < size) {
    unsigned char lead = byteAt(i);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // These defaults cover bytes that start no complete sequence: one U+FFFD and one byte
    // consumed. A truncated F0 9F 98 therefore gives three replacements.
    char32_t cp = 0xFFFD;
    std::size_t length = 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF && isContinuation(i + 1)) {
      cp = ((lead & 0x1F) << 6) | (byteAt(i + 1) & 0x3F);
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && isContinuation(i + 1) && isContinuation(i + 2)) {
      cp = ((lead & 0x0F) << 12) | ((byteAt(i + 1) & 0x3F) << 6) | (byteAt(i + 2) & 0x3F);
      length = 3;
      // Overlong forms and encoded surrogates have the right byte pattern but no valid meaning, so
      // the whole three-byte group becomes one U+FFFD.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (lead >= 0xF0 && lead <= 0xF4 && isContinuation(i + 1) && isContinuation(i + 2) &&
               isContinuation(i + 3)) {
      cp = ((lead & 0x07) << 18) | ((byteAt(i + 1) & 0x3F) << 12) | ((byteAt(i + 2) & 0x3F) << 6) |
           (byteAt(i + 3) & 0x3F);
      length = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += length;
    // Above U+FFFF a pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits give
    // D83D and lower ten DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

std::string valueToUtf8(JSContextRef context, JSValueRef value) {
  JSValueRef exception = nullptr;
  // The conversion can run script, such as an object's toString. If that throws, the result is
  // null and the exception is dropped here.
  JSStringRef string = JSValueToStringCopy(context, value, &exception);
  if (!string) return {};
  JsString owned = JsString::adopt(string);
  return toUtf8(owned);
}

JSValueRef makeString(JSContextRef context, std::string_view utf8) {
  JsString string(utf8);
  return JSValueMakeString(context, string);
}

}  // namespace zol::jsc
