/*
 * Writes the form bodies of requests, reads their line answers, and vets text from the other side
 * before it is shown or used as a token.
 */
#include "messaging/registration/form_encoding.h"

#include <algorithm>

#include "messaging/percent_escape.h"

namespace zol::messaging {

std::string encodeFormValue(std::string_view value) { return percentEscape(value, "-._~!$'()*,/:?@"); }

// Names are written as they are, so they must need no encoding; the field "a" with value "1&2"
// becomes "a=1%262".
std::string formBody(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body.push_back('&');
    body += name;
    body.push_back('=');
    body += encodeFormValue(value);
  }
  return body;
}

std::map<std::string, std::string> parseKeyValueLines(std::string_view body) {
  std::map<std::string, std::string> values;
  while (!body.empty()) {
    const auto lineEnd = body.find('\n');
    std::string_view line = body.substr(0, lineEnd);
    // The last line may lack a line break; the rest is then emptied, which ends the loop.
    body = lineEnd == std::string_view::npos ? std::string_view{} : body.substr(lineEnd + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view value = line.substr(equals + 1);
    // "token=ab=cd" gives "ab" for "token".
    value = value.substr(0, value.find('='));
    values[std::string(line.substr(0, equals))] = std::string(value);
  }
  return values;
}

std::string printableText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c < 0x20 || c > 0x7e) c = '?';
  return out;
}

bool isPlainToken(std::string_view text) {
  // Empty text passes too.
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

}  // namespace zol::messaging
