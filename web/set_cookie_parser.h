#pragma once
// Parses "Set-Cookie" header values for a URL, as NSHTTPCookie does for response
// header fields. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/web/web_types.h"

namespace zol::web {

// One header value may hold several cookies separated by commas. Cookies without a
// name or for a domain the URL's host does not belong to are dropped.
std::vector<HTTPCookie> cookiesFromSetCookieHeader(const std::string& header, const std::string& url,
                                                   std::int64_t now);

}  // namespace zol::web
