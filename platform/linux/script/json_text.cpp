#include "platform/linux/script/json_text.h"

#include <charconv>
#include <cmath>

#include "platform/linux/script/js_string.h"

namespace zol::jsc {

namespace {

bool needsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

void appendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

// The short escape JSON has for `unit`, or null.
const char16_t* shortEscape(char16_t unit) {
  switch (unit) {
    case u'"': return u"\\\"";
    case u'\\': return u"\\\\";
    case u'\n': return u"\\n";
    case u'\r': return u"\\r";
    case u'\t': return u"\\t";
    default: return nullptr;
  }
}

void appendEscaped(std::u16string& out, char16_t unit) {
  if (const char16_t* escape = shortEscape(unit)) {
    out += escape;
    return;
  }
  if (unit >= 0x20) {
    out.push_back(unit);
    return;
  }
  constexpr char16_t kHex[] = u"0123456789abcdef";
  out += u"\\u00";
  out.push_back(kHex[unit >> 4]);
  out.push_back(kHex[unit & 0xF]);
}

void appendString(std::u16string& out, std::string_view utf8) {
  out.push_back(u'"');
  bool plain = true;
  for (char byte : utf8) {
    if (needsEscape(static_cast<unsigned char>(byte))) {
      plain = false;
      break;
    }
  }
  if (plain) {
    appendUtf16(out, utf8);
  } else {
    // Escapes are rare: decode aside, then copy unit by unit.
    for (char16_t unit : toUtf16(utf8)) appendEscaped(out, unit);
  }
  out.push_back(u'"');
}

template <typename Number>
void appendNumber(std::u16string& out, Number number) {
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  appendAscii(out, std::string_view(digits, error == std::errc() ? static_cast<std::size_t>(end - digits) : 0));
}

bool append(std::u16string& out, const Value& value, int depth);

// `elements` as one array whose elements sit at `depth`.
template <typename Elements>
bool appendArray(std::u16string& out, const Elements& elements, int depth) {
  out.push_back(u'[');
  bool first = true;
  for (const Value& element : elements) {
    if (!first) out.push_back(u',');
    first = false;
    if (!append(out, element, depth)) return false;
  }
  out.push_back(u']');
  return true;
}

bool append(std::u16string& out, const Value& value, int depth) {
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
    case Value::value_t::binary:
      out += u"null";
      return true;
    case Value::value_t::boolean:
      out += value.get<bool>() ? u"true" : u"false";
      return true;
    case Value::value_t::number_integer:
      appendNumber(out, value.get<std::int64_t>());
      return true;
    case Value::value_t::number_unsigned:
      appendNumber(out, value.get<std::uint64_t>());
      return true;
    case Value::value_t::number_float: {
      const double number = value.get<double>();
      if (!std::isfinite(number)) return false;
      // Shortest text that reads back as the same double, "-0" included.
      appendNumber(out, number);
      return true;
    }
    case Value::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      return true;
    case Value::value_t::array:
      return depth < kMaxJsonDepth && appendArray(out, value, depth + 1);
    case Value::value_t::object: {
      if (depth >= kMaxJsonDepth) return false;
      out.push_back(u'{');
      bool first = true;
      for (const auto& [key, element] : value.items()) {
        if (!first) out.push_back(u',');
        first = false;
        appendString(out, key);
        out.push_back(u':');
        if (!append(out, element, depth + 1)) return false;
      }
      out.push_back(u'}');
      return true;
    }
  }
  return false;
}

}  // namespace

bool appendJsonText(std::u16string& out, const Value& value) { return append(out, value, 0); }

bool appendJsonText(std::u16string& out, const ValueList& values) { return appendArray(out, values, 1); }

}  // namespace zol::jsc
