#pragma once
// Plain data the web engine and its users exchange: requests, navigation actions,
// responses, errors, cookies and user scripts. Copyable values, no threads.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zol::web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct URLRequest {
  std::string url;  // empty: no URL
  std::string method;  // empty: GET
  HeaderList headers;
  std::string body;
  // The URL of the top document the request belongs to (empty when unknown).
  std::string mainDocumentURL;
};

// Values as in WKNavigationType.
enum class NavigationType : int {
  LinkActivated = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = -1,
};

struct NavigationAction {
  URLRequest request;
  NavigationType navigationType = NavigationType::Other;
  // False for new-window requests (a link with target "_blank", window.open).
  bool hasTargetFrame = true;
  // False for another frame's navigation, and whenever the frame cannot be known.
  bool targetIsMainFrame = true;
};

struct NavigationResponse {
  std::string url;
  bool isHTTP = true;
  int statusCode = 0;
  std::string mimeType;
  HeaderList headers;
  bool forMainFrame = true;
  bool canShowMIMEType = true;

  // The first header named `name` (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          }))
        return value;
    }
    return std::nullopt;
  }
};

// An error translated to the WebKit-on-iOS vocabulary: domain "NSURLErrorDomain"
// (-999 cancelled, -1003 host not found, -1004 cannot connect, ...) or
// "WebKitErrorDomain" (101 cannot show URL, 102 frame load interrupted, ...).
struct WebError {
  std::string domain;
  long code = 0;
  std::string localizedDescription;
  std::string failingURL;
};

struct HTTPCookie {
  std::string name;
  std::string value;
  std::string domain;  // leading "." allowed (domain cookie)
  std::string path = "/";
  std::optional<std::int64_t> expires;  // seconds since 1970; none: session cookie
  bool secure = false;
  bool httpOnly = false;
  std::string sameSite;  // "", "Lax", "Strict", "None"

  // Same identity as NSHTTPCookie: name, domain and path.
  bool sameIdentity(const HTTPCookie& other) const {
    return name == other.name && domain == other.domain && path == other.path;
  }
  bool operator==(const HTTPCookie&) const = default;
};

enum class UserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };
enum class UserScriptFrames { MainFrameOnly, AllFrames };

struct UserScript {
  std::string source;
  UserScriptInjectionTime injectionTime = UserScriptInjectionTime::AtDocumentStart;
  UserScriptFrames frames = UserScriptFrames::MainFrameOnly;
  bool operator==(const UserScript&) const = default;
};

struct ScriptMessage {
  std::string name;  // the handler's name
  std::string body;  // the posted value converted to text
  std::string frameURL;  // of the frame that posted; empty when unknown
};

enum class AuthenticationMethod { HTTPBasic, HTTPDigest, ClientCertificate, ServerTrust, Other };

struct AuthenticationChallenge {
  AuthenticationMethod method = AuthenticationMethod::Other;
  std::string host;
  int port = 0;
  std::string realm;
  int previousFailureCount = 0;
};

enum class AuthChallengeDisposition { UseCredential, PerformDefaultHandling, CancelAuthenticationChallenge };

struct URLCredential {
  std::string user;
  std::string password;
};

enum class MediaCaptureType { Camera, Microphone, CameraAndMicrophone };
enum class PermissionDecision { Prompt, Grant, Deny };

enum class ContentMode { Recommended, Mobile, Desktop };

// The page's scrolling state in CSS pixels (points at zoom scale 1).
struct PageScrollMetrics {
  double x = 0, y = 0;  // scroll position of the document
  double contentWidth = 0, contentHeight = 0;  // the document's scrollable size
  double viewportWidth = 0, viewportHeight = 0;
  double zoomScale = 1;
  bool operator==(const PageScrollMetrics&) const = default;
};

// A background colour, components in [0, 1].
struct RGBAColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const RGBAColor&) const = default;
};

// Editing commands a page's selection or focused input can take.
enum class EditingCommand { Copy, Cut, Paste, SelectAll, Delete };

// Bits of WKDataDetectorTypes in the order of their names.
namespace data_detector {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Address = 1;
inline constexpr std::uint32_t Link = 2;
inline constexpr std::uint32_t CalendarEvent = 4;
inline constexpr std::uint32_t TrackingNumber = 8;
inline constexpr std::uint32_t FlightNumber = 16;
inline constexpr std::uint32_t LookupSuggestion = 32;
inline constexpr std::uint32_t PhoneNumber = 64;
inline constexpr std::uint32_t All = 128;
}  // namespace data_detector

// Website data kinds for removal.
namespace website_data {
inline constexpr std::uint32_t MemoryCache = 1;
inline constexpr std::uint32_t DiskCache = 2;
inline constexpr std::uint32_t OfflineWebApplicationCache = 4;
inline constexpr std::uint32_t FetchCache = 8;
inline constexpr std::uint32_t SessionStorage = 16;
inline constexpr std::uint32_t LocalStorage = 32;
inline constexpr std::uint32_t WebSQLDatabases = 64;
inline constexpr std::uint32_t IndexedDBDatabases = 128;
inline constexpr std::uint32_t Cookies = 256;
}  // namespace website_data

}  // namespace zol::web
