#pragma once
// JavaScriptCore strings: an owning handle and UTF-8 <-> UTF-16 conversion.
// Any thread that holds the context's lock (every JSC C API call takes it).

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

namespace zol::jsc {

// Owns one JSStringRef reference.
class JsString {
 public:
  explicit JsString(std::string_view utf8);
  // Adopts a string returned by a JSC "Copy"/"Create" call.
  static JsString adopt(JSStringRef string) { return JsString(string); }
  ~JsString() {
    if (string_) JSStringRelease(string_);
  }
  JsString(JsString&& other) noexcept : string_(other.string_) { other.string_ = nullptr; }
  JsString& operator=(JsString&&) = delete;
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;

  JSStringRef get() const { return string_; }
  operator JSStringRef() const { return string_; }

 private:
  explicit JsString(JSStringRef string) : string_(string) {}
  JSStringRef string_;
};

// Lone surrogates become U+FFFD, so the result is always valid UTF-8.
std::string toUtf8(JSStringRef string);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
void appendUtf16(std::u16string& out, std::string_view utf8);

// A JS value (string or not) as UTF-8 text via ToString; "" when that throws.
std::string valueToUtf8(JSContextRef context, JSValueRef value);
JSValueRef makeString(JSContextRef context, std::string_view utf8);

}  // namespace zol::jsc
