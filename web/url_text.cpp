/*
 * Extracts hosts and normalizes texts by plain string scanning; nothing is decoded or looked up,
 * and an empty result means failure.
 */
#include "web/url_text.h"

#include <algorithm>
#include <cctype>

namespace zol::web {

std::string urlHost(const std::string& url) {
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return {};
  auto start = schemeEnd + 3;
  auto end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host = !authority.empty() && authority.front() == '['
                         ? authority.substr(0, authority.find(']') + 1)
                         : authority.substr(0, authority.find(':'));
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

std::string urlFromText(const std::string& text) {
  if (text.empty()) return {};
  if (text.front() == '/') return "file://" + text;
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  bool schemeValid = std::isalpha(static_cast<unsigned char>(text.front())) &&
                     std::all_of(text.begin(), text.begin() + static_cast<long>(colon), [](unsigned char c) {
                       // A scheme starts with a letter and continues with these characters, so
                       // "mailto:x" passes while "1a:x" and "my page:x" give an empty text.
                       return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                     });
  return schemeValid ? text : std::string();
}

}  // namespace zol::web
