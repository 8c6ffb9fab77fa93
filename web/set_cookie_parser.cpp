/*
 * Turns one header value into cookies in three stages: the URL is cut into scheme, host and path,
 * the header is split into single cookies, and each piece is parsed against the URL's parts. Host
 * and path supply the defaults for cookies that name no domain or path, and the host also decides
 * which domains are accepted. A URL without a host ends the work before any parsing. A rejected
 * cookie is left out while the others are still returned, in header order.
 */
#include "web/set_cookie_parser.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>

namespace zol::web {

namespace {

std::string trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct URLParts {
  std::string scheme;
  std::string host;
  std::string path;
};

URLParts partsOf(const std::string& url) {
  URLParts parts;
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return parts;
  parts.scheme = lower(url.substr(0, schemeEnd));
  auto authorityStart = schemeEnd + 3;
  auto pathStart = url.find_first_of("/?#", authorityStart);
  std::string authority = url.substr(authorityStart, pathStart == std::string::npos ? std::string::npos
                                                                                    : pathStart - authorityStart);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  // A bracketed IPv6 host contains colons itself, so it is cut after the bracket instead of at the
  // first colon: "[::1]:8080" gives "[::1]".
  if (!authority.empty() && authority.front() == '[') {
    parts.host = authority.substr(0, authority.find(']') + 1);
  } else {
    parts.host = authority.substr(0, authority.find(':'));
  }
  parts.host = lower(parts.host);
  if (pathStart != std::string::npos && url[pathStart] == '/') {
    auto pathEnd = url.find_first_of("?#", pathStart);
    parts.path = url.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
  }
  return parts;
}

// The default path: the request path up to its last slash.
std::string defaultPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return "/";
  auto slash = path.rfind('/');
  // "/shop/cart" gives "/shop". For "/shop" the last slash is also the first, and cutting there
  // would leave an empty path, so "/" is returned.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::int64_t> parseHTTPDate(const std::string& text) {
  for (const char* format : {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S"}) {
    std::tm time{};
    // The first format that fits wins. Text after the seconds, such as a zone name, is not read;
    // timegm takes the fields as UTC, independent of the local time zone.
    const char* end = strptime(text.c_str(), format, &time);
    if (end) return static_cast<std::int64_t>(timegm(&time));
  }
  return std::nullopt;
}

bool domainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  // The dot check keeps the match on a label boundary: "a.shop.example" belongs to "shop.example",
  // but "myshop.example" does not.
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// Splits at commas that separate cookies, not at the comma of an Expires date.
std::vector<std::string> splitCookies(const std::string& header) {
  std::vector<std::string> pieces;
  std::string current;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == ',') {
      std::string lowered = lower(current);
      auto expires = lowered.rfind("expires=");
      // A comma belongs to a date when the current piece has an "expires=" with neither ';' nor
      // ',' after it. In "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT, b=2" the first comma is kept
      // and the second one splits.
      bool insideDate = expires != std::string::npos && lowered.find(';', expires) == std::string::npos &&
                        lowered.find(',', expires) == std::string::npos;
      if (!insideDate) {
        pieces.push_back(current);
        current.clear();
        continue;
      }
    }
    current += header[i];
  }
  if (!trim(current).empty()) pieces.push_back(current);
  return pieces;
}

std::optional<HTTPCookie> parseOne(const std::string& text, const URLParts& url, std::int64_t now) {
  std::vector<std::string> attributes;
  std::size_t start = 0;
  // Runs at least once, so even an empty text yields one attribute and front() below is valid.
  while (start <= text.size()) {
    auto end = text.find(';', start);
    attributes.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Only the first '=' separates name and value, so "t=a=b" has the value "a=b".
  auto equals = attributes.front().find('=');
  if (equals == std::string::npos) return std::nullopt;
  HTTPCookie cookie;
  cookie.name = trim(attributes.front().substr(0, equals));
  cookie.value = trim(attributes.front().substr(equals + 1));
  if (cookie.name.empty()) return std::nullopt;
  cookie.domain = url.host;
  cookie.path = defaultPath(url.path);
  std::optional<std::int64_t> maxAge;
  for (std::size_t i = 1; i < attributes.size(); ++i) {
    auto separator = attributes[i].find('=');
    std::string key = lower(trim(attributes[i].substr(0, separator)));
    std::string value = separator == std::string::npos ? std::string() : trim(attributes[i].substr(separator + 1));
    if (key == "domain" && !value.empty()) {
      std::string domain = lower(value);
      if (domain.front() == '.') domain.erase(0, 1);
      if (!domainMatches(url.host, domain)) return std::nullopt;
      // The leading dot sets a cookie with an explicit Domain apart from one that took the plain
      // host as its default.
      cookie.domain = "." + domain;
    } else if (key == "path" && !value.empty() && value.front() == '/') {
      cookie.path = value;
    } else if (key == "expires") {
      if (auto date = parseHTTPDate(value)) cookie.expires = date;
    } else if (key == "max-age") {
      // stoll throws on text without a leading number or out of range; such a Max-Age is ignored
      // and the cookie kept.
      try {
        maxAge = std::stoll(value);
      } catch (...) {
      }
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    } else if (key == "samesite") {
      std::string policy = lower(value);
      cookie.sameSite = policy == "lax" ? "Lax" : policy == "strict" ? "Strict" : policy == "none" ? "None" : "";
    }
  }
  // Applied after the loop so that Max-Age beats Expires in whichever order they came. With now =
  // 1000, Max-Age=60 gives 1060.
  if (maxAge) cookie.expires = now + *maxAge;
  return cookie;
}

}  // namespace

std::vector<HTTPCookie> cookiesFromSetCookieHeader(const std::string& header, const std::string& url,
                                                   std::int64_t now) {
  std::vector<HTTPCookie> cookies;
  URLParts parts = partsOf(url);
  if (parts.host.empty()) return cookies;
  for (const auto& piece : splitCookies(header)) {
    if (auto cookie = parseOne(trim(piece), parts, now)) cookies.push_back(std::move(*cookie));
  }
  return cookies;
}

}  // namespace zol::web
