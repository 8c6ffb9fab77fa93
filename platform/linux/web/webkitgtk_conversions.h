#pragma once
// Translations between WebKitGTK / libsoup values and the engine's plain types.
// Main thread only.

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/web/web_types.h"

namespace zol::web::gtk {

NavigationType navigationTypeFrom(WebKitNavigationType type);
// Errors in the vocabulary of WebKit on iOS (see WebError).
WebError webErrorFrom(const GError* error, const char* failingURI);
HeaderList headersFrom(SoupMessageHeaders* headers);
NavigationResponse responseFrom(WebKitResponsePolicyDecision* decision);

HTTPCookie cookieFrom(SoupCookie* cookie);
// A new SoupCookie the caller frees with soup_cookie_free.
SoupCookie* soupCookieFrom(const HTTPCookie& cookie);

// The host of `url`, empty when it has none.
std::string hostOf(const std::string& url);

}  // namespace zol::web::gtk
