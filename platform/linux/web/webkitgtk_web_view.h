#pragma once
// WebEngineView on a WebKitWebView inside its own GtkOffscreenWindow. Main thread
// only. Signal handlers are disconnected and pending completions dropped when the
// view is destroyed; held decisions already handed out stay answerable.

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/web/gobject_ref.h"
#include "platform/linux/web/media_capture_requests.h"
#include "platform/linux/web/navigation_frames.h"
#include "platform/linux/web/page_state_reporter.h"
#include "platform/linux/web/webkitgtk_cookie_store.h"
#include "platform/linux/web/webkitgtk_user_content_controller.h"
#include "platform/linux/web/webkitgtk_web_extension_host.h"
#include "platform/web_engine.h"

namespace zol::web::gtk {

class WebKitEngineView final : public WebEngineView {
 public:
  WebKitEngineView(WebKitWebContext* context, const WebViewConfiguration& configuration,
                   std::shared_ptr<WebKitUserContentController> controller, WebExtensionHost& extensionHost,
                   int width, int height);
  ~WebKitEngineView() override;

  void setNavigationDelegate(NavigationDelegate* delegate) override { navigationDelegate_ = delegate; }
  void setUIDelegate(UIDelegate* delegate) override { uiDelegate_ = delegate; }
  void setObserver(WebViewObserver* observer) override { observer_ = observer; }

  const WebViewConfiguration& configuration() const override { return configuration_; }
  UserContentController& userContentController() override { return *controller_; }
  CookieStore& httpCookieStore() override { return *cookieStore_; }

  std::string url() const override;
  std::string title() const override;
  bool isLoading() const override;
  bool canGoBack() const override;
  bool canGoForward() const override;
  double estimatedProgress() const override;

  void loadRequest(const URLRequest& request) override;
  void loadHTMLString(const std::string& html, const std::string& baseURL) override;
  void loadFileURL(const std::string& fileURL, const std::string& readAccessURL) override;
  void reload() override;
  void stopLoading() override;
  void goBack() override;
  void goForward() override;

  void evaluateJavaScript(const std::string& script, std::function<void(Expected<Value>)> completion) override;

  void setCustomUserAgent(const std::string& userAgent) override;
  std::string userAgent() const override;
  void setAllowsBackForwardNavigationGestures(bool allows) override;
  void setInspectable(bool inspectable) override;
  void pauseAllMediaPlayback() override;
  void becomeFirstResponder() override;
  void removeWebsiteData(std::uint32_t dataTypes, std::int64_t since, std::function<void()> completion) override;
  void scrollPageTo(double x, double y) override;
  void setViewportSize(double width, double height) override;
  void setBackgroundColor(const std::optional<RGBAColor>& color) override;
  void executeEditingCommand(EditingCommand command) override;
  void clickAt(double x, double y) override;
  void terminateWebProcess() override;
  void snapshotVisiblePage(std::function<void(Expected<RasterImage>)> completion) override;

  // The engine view of a WebKit view, if it is one.
  static WebKitEngineView* fromWebView(WebKitWebView* webView);
  // Tells the delegate about a download WebKit started for this view and the engine
  // cancelled.
  void downloadWasCancelled(const std::string& url);
  // The view's widget (tests place it in an on-screen window: WebKitGTK starts media
  // capture only there).
  GtkWidget* widget() const { return GTK_WIDGET(webView_.get()); }

 private:
  void applySettings();
  void connectSignals();
  // Runs `script` in a world of the host's own, out of reach of page scripts.
  void evaluateInHostWorld(const std::string& script, std::function<void(Expected<Value>)> completion);
  void evaluate(const std::string& script, const char* world, std::function<void(Expected<Value>)> completion);
  void decideNavigationAction(WebKitPolicyDecision* decision, bool newWindow);
  void decideResponse(WebKitPolicyDecision* decision);
  void continueResponse(const NavigationResponse& response, std::shared_ptr<WebKitPolicyDecision> decision);
  void deliverNavigationAction(NavigationAction action, NavigationActionDecision decision, bool redirect);
  std::vector<std::string> historyURLs() const;
  void configureExtension();
  void refuseUnconfinedFileLoad(const std::string& url);
  // WebKitGTK drops a credential of an empty user and password; for the main
  // document's challenge the load is sent again carrying it. False when that is not
  // this load's case (not the main document, already resent, not a GET).
  bool resendWithEmptyBasicCredential(const std::string& challengeHost);

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);
  static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void onProgress(GObject*, GParamSpec*, gpointer);
  static gboolean onUserMessage(WebKitWebView*, WebKitUserMessage*, gpointer);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean onEnterFullscreen(WebKitWebView*, gpointer);
  static gboolean onLeaveFullscreen(WebKitWebView*, gpointer);

  WebViewConfiguration configuration_;
  std::shared_ptr<WebKitUserContentController> controller_;
  WebKitUserContentController::ObserverId handlerNamesObserver_ = 0;
  WebExtensionHost& extensionHost_;
  // What file loads of the page may read (the last file load's grant).
  std::optional<std::string> readAccess_;
  GObjectPtr<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;
  GObjectPtr<WebKitWebView> webView_;
  std::unique_ptr<WebKitCookieStore> cookieStore_;
  std::string baseUserAgent_;
  // The document's title read when the load finished, until WebKit reports one.
  std::optional<std::string> documentTitle_;
  NavigationFrames frames_;
  // The main frame's navigation the delegate was last asked about as such; a main
  // frame response for another URL was not known to be the main frame's when asked.
  std::string askedMainURL_;
  MediaCaptureRequests mediaCaptureRequests_;
  std::unique_ptr<PageStateReporter> pageState_;
  int hostScrollsInFlight_ = 0;
  bool committed_ = false;
  bool failedThisLoad_ = false;
  // The last main-frame navigation put to the delegate, and whether it was sent again
  // with an empty credential; resentURL_ is that resent load until it is decided.
  std::optional<URLRequest> mainRequest_;
  bool emptyCredentialSent_ = false;
  std::string resentURL_;
  bool fullscreen_ = false;
  bool usedFullscreen_ = false;
  NavigationDelegate* navigationDelegate_ = nullptr;
  UIDelegate* uiDelegate_ = nullptr;
  WebViewObserver* observer_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol::web::gtk
