#pragma once
// The web engine: real web views shaped after WKWebView, with their configuration,
// user content controller, cookie store and website data store.
//
// Threading: everything here runs on the main thread (the GLib main context), and
// every callback and completion arrives there, exactly once. The engine outlives
// its views; a view outlives nothing it hands out (completions of a destroyed view
// are dropped).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/raster_image.h"
#include "platform/value.h"
#include "platform/web/web_delegates.h"
#include "platform/web/web_types.h"

namespace zol::web {

// User scripts and script message handlers shared by the views built with it.
class UserContentController {
 public:
  using MessageHandler = std::function<void(const ScriptMessage&)>;
  virtual ~UserContentController() = default;
  // Scripts of the same injection time run in the order added.
  virtual void addUserScript(const UserScript& script) = 0;
  virtual void removeAllUserScripts() = 0;
  virtual std::vector<UserScript> userScripts() const = 0;
  // Pages post with window.webkit.messageHandlers.<name>.postMessage(value). Adding a
  // name that is already registered replaces its handler.
  virtual void addScriptMessageHandler(const std::string& name, MessageHandler handler) = 0;
  virtual void removeScriptMessageHandler(const std::string& name) = 0;
  virtual bool hasScriptMessageHandler(const std::string& name) const = 0;
};

// The cookies of one website data store.
class CookieStore {
 public:
  using ObserverId = std::uint64_t;
  virtual ~CookieStore() = default;
  virtual void setCookie(const HTTPCookie& cookie, std::function<void()> completion) = 0;
  virtual void getAllCookies(std::function<void(std::vector<HTTPCookie>)> completion) = 0;
  virtual void deleteCookie(const HTTPCookie& cookie, std::function<void()> completion) = 0;
  // `changed` runs after every change, until removeObserver.
  virtual ObserverId addObserver(std::function<void()> changed) = 0;
  virtual void removeObserver(ObserverId id) = 0;
};

enum class WebsiteDataStoreKind { Default, NonPersistent };

struct WebPreferences {
  bool javaScriptEnabled = true;
  bool javaScriptCanOpenWindowsAutomatically = false;
  bool fraudulentWebsiteWarningEnabled = true;
  bool allowFileAccessFromFileURLs = false;
  bool textInteractionEnabled = true;
};

struct WebViewConfiguration {
  WebPreferences preferences;
  bool allowUniversalAccessFromFileURLs = false;
  WebsiteDataStoreKind websiteDataStore = WebsiteDataStoreKind::Default;
  // True: the process-wide shared process pool; false: a pool of the view's own.
  bool sharedProcessPool = true;
  std::shared_ptr<UserContentController> userContentController;
  ContentMode preferredContentMode = ContentMode::Recommended;
  bool limitsNavigationsToAppBoundDomains = false;
  bool allowsAirPlayForMediaPlayback = true;
  bool allowsInlineMediaPlayback = false;
  bool allowsPictureInPictureMediaPlayback = true;
  bool mediaPlaybackRequiresUserAction = true;  // all media types, or none
  std::uint32_t dataDetectorTypes = data_detector::None;
  // Appended to the engine's user agent after one space; empty: nothing appended.
  std::string applicationNameForUserAgent;
  bool allowsLinkPreview = true;
};

class WebEngineView {
 public:
  virtual ~WebEngineView() = default;
  WebEngineView() = default;
  WebEngineView(const WebEngineView&) = delete;
  WebEngineView& operator=(const WebEngineView&) = delete;

  // Not owned; null detaches. Cleared delegates get no further calls.
  virtual void setNavigationDelegate(NavigationDelegate* delegate) = 0;
  virtual void setUIDelegate(UIDelegate* delegate) = 0;
  virtual void setObserver(WebViewObserver* observer) = 0;

  virtual const WebViewConfiguration& configuration() const = 0;
  virtual UserContentController& userContentController() = 0;
  virtual CookieStore& httpCookieStore() = 0;

  // State of the moment; empty texts when none.
  virtual std::string url() const = 0;
  virtual std::string title() const = 0;
  virtual bool isLoading() const = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual double estimatedProgress() const = 0;

  // Loads with GET: WebKitGTK's requests carry no method and no body, so the request's
  // method and body are not sent (callers tell the developer).
  virtual void loadRequest(const URLRequest& request) = 0;
  // A file base URL grants read access to that file or directory, as loadFileURL.
  virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
  // A file URL; the page may read `readAccessURL` (a file, or a directory and all
  // below it) and no other local file, until a later load grants other files.
  virtual void loadFileURL(const std::string& fileURL, const std::string& readAccessURL) = 0;
  virtual void reload() = 0;
  virtual void stopLoading() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;

  // Runs `script` in the main frame of the page world; the result as a value, or the
  // error (a script exception or an unsupported result type).
  virtual void evaluateJavaScript(const std::string& script, std::function<void(Expected<Value>)> completion) = 0;

  virtual void setCustomUserAgent(const std::string& userAgent) = 0;  // empty: the engine's own
  virtual std::string userAgent() const = 0;
  virtual void setAllowsBackForwardNavigationGestures(bool allows) = 0;
  virtual void setInspectable(bool inspectable) = 0;
  virtual void pauseAllMediaPlayback() = 0;
  virtual void becomeFirstResponder() = 0;

  // Removes `dataTypes` (website_data bits) modified since `since` (seconds since 1970).
  virtual void removeWebsiteData(std::uint32_t dataTypes, std::int64_t since, std::function<void()> completion) = 0;

  // Scrolls the page's document to (x, y) CSS pixels, clamped to what it can scroll;
  // the observer hears the resulting position.
  virtual void scrollPageTo(double x, double y) = 0;
  // The size of the page's viewport in points (the view's bounds).
  virtual void setViewportSize(double width, double height) = 0;
  // Drawn behind the page; none: transparent, whatever lies behind shows through.
  virtual void setBackgroundColor(const std::optional<RGBAColor>& color) = 0;
  virtual void executeEditingCommand(EditingCommand command) = 0;

  // What a person or the device does to the page.
  virtual void clickAt(double x, double y) = 0;  // CSS pixels in the viewport
  virtual void terminateWebProcess() = 0;

  // A picture of the visible part of the page as drawn now, in the engine's pixels; an
  // engine without pictures answers an error.
  virtual void snapshotVisiblePage(std::function<void(Expected<RasterImage>)> completion) {
    completion(unexpected(Error::make("web", 1, "this web engine takes no page pictures")));
  }
};

struct WebEngineConfig {
  // Persistent website data (cookies, storage) and the disk cache of the default
  // data store. Empty: WebKit's own locations.
  std::filesystem::path dataDirectory;
  std::filesystem::path cacheDirectory;
  // Size of each view's offscreen window in points.
  int viewWidth = 390;
  int viewHeight = 844;
};

class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // The backend chosen at build time (WebKitGTK on Linux). Initialises the toolkit
  // once per process; main thread only.
  static Expected<std::unique_ptr<WebEngine>> create(const WebEngineConfig& config);

  virtual std::shared_ptr<UserContentController> createUserContentController() = 0;
  virtual std::unique_ptr<WebEngineView> createView(const WebViewConfiguration& configuration) = 0;
};

}  // namespace zol::web
