/*
 * Copies WebKitGTK, GLib and libsoup values into plain types that own their strings, so results
 * stay valid after the source object is gone. Null strings become empty ones or a stated default.
 * Errors are sorted by domain first and then by code, with a generic code for whatever has no
 * counterpart. Cookies are translated in both directions; the other conversions run one way,
 * towards the engine's types.
 */
#include "platform/linux/web/webkitgtk_conversions.h"

#include <strings.h>

namespace zol::web::gtk {

NavigationType navigationTypeFrom(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormResubmitted;
    default: return NavigationType::Other;
  }
}

namespace {
constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";

// The domain has to be tested before the code, since GLib error codes are small numbers that
// repeat across domains. Cancellation is reported by two of them, and both give -999.
long urlErrorCodeFrom(const GError* error) {
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return -999;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return -1002;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return -1100;
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return -1005;
      default: return -1;
    }
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED: return -999;
      case G_IO_ERROR_TIMED_OUT: return -1001;
      case G_IO_ERROR_CONNECTION_REFUSED: return -1004;
      // Shares the result of a refused connection: an unreachable host or network also gives
      // -1004.
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: return -1004;
      case G_IO_ERROR_NOT_FOUND: return -1100;
      default: return -1;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) return -1003;
  if (error->domain == G_TLS_ERROR) return -1200;
  // Reached for domains without a branch above, such as download errors other than a user's
  // cancellation.
  return -1;
}
}  // namespace

// A null error still gives a usable result: the URL domain, code -1, the failing URL and an empty
// description.
WebError webErrorFrom(const GError* error, const char* failingURI) {
  WebError result;
  result.failingURL = failingURI ? failingURI : "";
  if (!error) {
    result.domain = kURLErrorDomain;
    result.code = -1;
    return result;
  }
  result.localizedDescription = error->message ? error->message : "";
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR) {
    // WebKitGTK's policy and plug-in codes (100-104, 200-204) are WebKit's own.
    result.domain = kWebKitErrorDomain;
    // Passed through unchanged, so a policy error with code 102 arrives as 102.
    result.code = error->code;
    return result;
  }
  // Handled here because urlErrorCodeFrom has no branch for the download domain and would turn the
  // user's cancellation into -1.
  if (error->domain == WEBKIT_DOWNLOAD_ERROR && error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) {
    result.domain = kURLErrorDomain;
    result.code = -999;
    return result;
  }
  result.domain = kURLErrorDomain;
  result.code = urlErrorCodeFrom(error);
  return result;
}

// Repeated headers stay separate entries in the order received, so two Set-Cookie lines give two
// items. Null headers give an empty list.
HeaderList headersFrom(SoupMessageHeaders* headers) {
  HeaderList list;
  if (!headers) return list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) list.emplace_back(name, value ? value : "");
  return list;
}

NavigationResponse responseFrom(WebKitResponsePolicyDecision* decision) {
  NavigationResponse response;
  WebKitURIResponse* uriResponse = webkit_response_policy_decision_get_response(decision);
  const char* uri = webkit_uri_response_get_uri(uriResponse);
  response.url = uri ? uri : "";
  // GLib returns the scheme in lower case, so the exact comparisons below also accept "HTTP". An
  // empty or relative URL has no scheme and gives null, hence the check before comparing.
  const char* scheme = g_uri_peek_scheme(response.url.c_str());
  response.isHTTP = scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
  response.statusCode = static_cast<int>(webkit_uri_response_get_status_code(uriResponse));
  const char* mime = webkit_uri_response_get_mime_type(uriResponse);
  response.mimeType = mime ? mime : "";
  response.headers = headersFrom(webkit_uri_response_get_http_headers(uriResponse));
  response.forMainFrame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  response.canShowMIMEType = webkit_response_policy_decision_is_mime_type_supported(decision);
  return response;
}

HTTPCookie cookieFrom(SoupCookie* cookie) {
  HTTPCookie result;
  result.name = soup_cookie_get_name(cookie);
  result.value = soup_cookie_get_value(cookie);
  result.domain = soup_cookie_get_domain(cookie) ? soup_cookie_get_domain(cookie) : "";
  result.path = soup_cookie_get_path(cookie) ? soup_cookie_get_path(cookie) : "/";
  // A session cookie has no expiry date, and the field then stays unset; otherwise it holds Unix
  // seconds.
  if (GDateTime* expires = soup_cookie_get_expires(cookie)) result.expires = g_date_time_to_unix(expires);
  result.secure = soup_cookie_get_secure(cookie);
  result.httpOnly = soup_cookie_get_http_only(cookie);
  switch (soup_cookie_get_same_site_policy(cookie)) {
    case SOUP_SAME_SITE_POLICY_LAX: result.sameSite = "Lax"; break;
    case SOUP_SAME_SITE_POLICY_STRICT: result.sameSite = "Strict"; break;
    // An empty string stands for no restriction here, the same as a cookie without a SameSite
    // value to callers of this type.
    case SOUP_SAME_SITE_POLICY_NONE: result.sameSite = ""; break;
  }
  return result;
}

SoupCookie* soupCookieFrom(const HTTPCookie& cookie) {
  // A maximum age of -1 makes a session cookie; the block below replaces that when an expiry is
  // given.
  SoupCookie* result = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                                       cookie.path.empty() ? "/" : cookie.path.c_str(), -1);
  if (cookie.expires) {
    GDateTime* expires = g_date_time_new_from_unix_utc(*cookie.expires);
    soup_cookie_set_expires(result, expires);
    // The cookie holds its own reference to the date by now.
    g_date_time_unref(expires);
  }
  soup_cookie_set_secure(result, cookie.secure);
  soup_cookie_set_http_only(result, cookie.httpOnly);
  // Case is ignored, so "LAX" matches. Text other than the two names, including an empty string,
  // leaves libsoup's default policy in place.
  if (strcasecmp(cookie.sameSite.c_str(), "lax") == 0) soup_cookie_set_same_site_policy(result, SOUP_SAME_SITE_POLICY_LAX);
  if (strcasecmp(cookie.sameSite.c_str(), "strict") == 0)
    soup_cookie_set_same_site_policy(result, SOUP_SAME_SITE_POLICY_STRICT);
  return result;
}

// A URL that fails to parse gives the same empty string as one without a host. The port is left
// out: a host with port 8080 yields the host alone.
std::string hostOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return {};
  const char* host = g_uri_get_host(uri);
  std::string result = host ? host : "";
  g_uri_unref(uri);
  return result;
}

}  // namespace zol::web::gtk
