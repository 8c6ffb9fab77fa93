/*
 * Keeps an inner engine view in step with a component's stored properties and turns script
 * commands into calls on it. Property values are stored as they arrive, and the changed names are
 * applied together in a fixed order once the batch ends; the source comes last. The inner view is
 * created when the host view is in a window, and takes its configuration, scripts and source from
 * the properties stored by then. An address load passes through cookie steps that may finish
 * later, so the closures here carry a weak copy of alive_ and check it before touching the
 * component.
 */
#include "web/web_content_view.h"

#include <algorithm>
#include <chrono>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"
#include "platform/uikit/ui_window.h"
#include "web/page_scripts.h"
#include "web/set_cookie_parser.h"
#include "web/shared_web_engine.h"
#include "web/url_text.h"

namespace zol::web {

ZOL_REGISTER_VIEW_CLASS(WebContentView, true);

namespace {
constexpr const char* kCategory = "WebContentView";

// Any other text, including the default "recommended" and a misspelt name, gives Recommended
// without an error.
ContentMode contentModeFrom(const std::string& name) {
  if (name == "mobile") return ContentMode::Mobile;
  if (name == "desktop") return ContentMode::Desktop;
  return ContentMode::Recommended;
}
}  // namespace

// The owner is null once the component has been destroyed, and the result is then an empty object.
Value WebContentHostView::describeDetails() const {
  Value details = Value::object();
  if (owner_) {
    Value state = owner_->navigationState();
    details["url"] = state["url"];
    details["title"] = state["title"];
    details["hasInnerWebView"] = owner_->innerWebView() != nullptr;
  }
  return details;
}

void WebContentHostView::didMoveToWindow() {
  if (owner_) owner_->didMoveToWindow();
}

WebContentView::WebContentView(ComponentContext& context, int tag)
    : ComponentView(context, tag),
      hostView_(std::make_shared<WebContentHostView>(this)),
      statusBarRestoration_(context.environment().notificationCenter,
                            [this] { return properties_.autoManageStatusBarEnabled; }) {
  // The view tree can share ownership of the host view and so outlive this component, which is why
  // the host holds a plain pointer that the destructor clears.
  hostView_->setTag(tag);
  if (usesEditMenuInteraction()) editMenuInteraction_ = std::make_unique<UIEditMenuInteraction>(static_cast<UIEditMenuInteraction::Delegate*>(this));
  observeKeyboard();
}

WebContentView::~WebContentView() {
  // Gives the screen back while the status-bar restoration still listens.
  webViewDidExitFullscreen();
  // This is the only strong reference, so weak copies expire here and closures still waiting in
  // the engine return without using the destroyed component.
  alive_.reset();
  hostView_->detachOwner();
  UIEditMenuPresentation::shared().dismissFor(*hostView_);
  // Scroll view, cookie store and engine view all point back to this object, so these links are
  // cut while inner_ still exists; the cookie store can only be reached through it.
  if (innerModel_) innerModel_->scrollView().setDelegate(nullptr);
  if (inner_) {
    if (cookieObserver_) inner_->httpCookieStore().removeObserver(*cookieObserver_);
    inner_->setNavigationDelegate(nullptr);
    inner_->setUIDelegate(nullptr);
    inner_->setObserver(nullptr);
  }
}

// Gives null for a null view, for a view of another class, and for a host whose component is
// already gone.
WebContentView* WebContentView::fromView(UIView* view) {
  auto* host = dynamic_cast<WebContentHostView*>(view);
  return host ? host->owner() : nullptr;
}

// Two events are sent only while their switch property is on; otherwise the payload is dropped
// silently. Other events go straight through.
void WebContentView::emit(std::string_view eventName, Value payload) {
  if (eventName == "fileDownload" && !properties_.hasOnFileDownload) return;
  if (eventName == "openWindow" && !properties_.hasOnOpenWindowEvent) return;
  emitEvent(eventName, std::move(payload));
}

// Without an inner view the same keys are present with empty texts and false, so receivers can
// read the state without checking for missing fields.
Value WebContentView::navigationState() const {
  Value state = Value::object();
  state["url"] = inner_ ? inner_->url() : "";
  state["loading"] = inner_ ? inner_->isLoading() : false;
  state["title"] = inner_ ? inner_->title() : "";
  state["canGoBack"] = inner_ ? inner_->canGoBack() : false;
  state["canGoForward"] = inner_ ? inner_->canGoForward() : false;
  state["lockIdentifier"] = 0;
  return state;
}

// Properties.

void WebContentView::applyProperty(std::string_view name, const Value& value) {
  // The view layer's own property: the colour of the view itself.
  if (name == "backgroundColor") {
    if (applyBackgroundColorProperty(value)) applyBackgroundColor();
    return;
  }
  // The new value is already in properties_ at this point; only the name is queued. Unchanged and
  // unknown names are not queued, so setting an equal value again has no live effect.
  if (assignProperty(properties_, name, value) == PropertyChange::Changed) pendingChanges_.emplace_back(name);
}

void WebContentView::propsDidUpdate(const std::vector<std::string>& /*changed*/) {
  // The queue is emptied before anything is applied, and the clear is needed because a moved-from
  // vector has no guaranteed content.
  auto changes = std::move(pendingChanges_);
  pendingChanges_.clear();
  // Walking the fixed order rather than the queue makes the result independent of the order in
  // which values arrived, and applies a name queued twice only once. A changed name absent from
  // that order is stored but not applied live.
  for (auto name : propertyApplyOrder()) {
    if (std::find(changes.begin(), changes.end(), name) != changes.end()) applyLive(name);
  }
  // Runs after the other properties so that a page loaded by this batch already gets its new
  // scripts and user agent. It is called even when the source did not change; the comparison
  // inside filters that out.
  updateSource(properties_.newSource);
}

void WebContentView::applyLive(std::string_view name) {
  if (name == "dataDetectorTypes") {
    // Detection follows the property only once a value different from the previous
    // one arrives; it reaches the web view when it is next created.
    appliedDataDetectorTypes_ = properties_.dataDetectorTypes;
    return;
  }
  // Comes before the check for an inner view, so interaction properties are handled even while
  // there is none.
  if (applyInteractionProperty(name)) return;
  // Nothing is lost by returning here: the properties below are read again from properties_ when
  // the inner view is created and loads its source.
  if (!inner_) return;
  if (name == "injectedJavaScript" || name == "injectedJavaScriptBeforeContentLoaded" ||
      name == "injectedJavaScriptForMainFrameOnly" || name == "injectedJavaScriptBeforeContentLoadedForMainFrameOnly" ||
      name == "messagingEnabled" || name == "enableApplePay" || name == "injectedJavaScriptObject") {
    installPageScripts();
  } else if (name == "userAgent") {
    inner_->setCustomUserAgent(properties_.userAgent);
  } else if (name == "allowsBackForwardNavigationGestures") {
    inner_->setAllowsBackForwardNavigationGestures(properties_.allowsBackForwardNavigationGestures);
  } else if (name == "webviewDebuggingEnabled") {
    inner_->setInspectable(properties_.webviewDebuggingEnabled);
  } else if (name == "allowingReadAccessToURL") {
    loadSource();
  }
}

// Source.

void WebContentView::updateSource(const WebContentSource& source) {
  // Comparing dictionaries ignores empty fields: a source that only gains an empty method equals
  // the stored one and causes no load. The stored value starts as an empty object, so an entirely
  // empty source also counts as unchanged.
  Value dictionary = sourceDictionary(source);
  if (dictionary == storedSource_) return;
  storedSource_ = std::move(dictionary);
  // Without an inner view only the dictionary is remembered, because createInnerWebView loads the
  // source itself.
  if (inner_) loadSource();
}

void WebContentView::loadSource() {
  if (!inner_) return;
  const WebContentSource& source = properties_.newSource;
  // Inline HTML wins over an address; headers, cookies, method and body are then not looked at.
  if (!source.html.empty()) {
    std::string base = urlFromText(source.baseUrl);
    inner_->loadHTMLString(source.html, base.empty() ? "about:blank" : base);
    return;
  }
  URLRequest request;
  request.url = urlFromText(source.uri);
  reportUnsendableMethodOrBody(source, request.url);
  // Equal names collapse to the last value at the first one's place: A=1, B=2, A=3 becomes A=3,
  // B=2. Names are compared exactly, so "Cookie" and "cookie" remain two headers.
  for (const auto& [name, value] : source.headers) {
    auto same = std::find_if(request.headers.begin(), request.headers.end(),
                             [&](const auto& header) { return header.first == name; });
    if (same != request.headers.end())
      same->second = value;
    else
      request.headers.emplace_back(name, value);
  }
  // Searching from the back finds the last "cookie" header, the same one that wins in the loop
  // above. Only the lower-case spelling matches.
  auto cookieHeader = std::find_if(source.headers.rbegin(), source.headers.rend(),
                                   [](const auto& header) { return header.first == "cookie"; });
  std::weak_ptr<bool> alive = alive_;
  // The request is captured by value because the closure may run after loadSource has returned.
  auto continueLoad = [this, alive, request] {
    if (!alive.expired()) loadRequestAfterCookies(request);
  };
  // The cookies are written before the page is requested, with the load passed on as the
  // continuation. An empty address skips this, since the cookies are parsed against that address.
  if (cookieHeader != source.headers.rend() && properties_.sharedCookiesEnabled && !request.url.empty()) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    writeCookies(cookiesFromSetCookieHeader(cookieHeader->second, request.url, now.count()), continueLoad);
    return;
  }
  continueLoad();
}

void WebContentView::reportUnsendableMethodOrBody(const WebContentSource& source, const std::string& url) {
  // WebKitGTK loads a page only with GET and no body (its requests carry neither),
  // and fetching the page elsewhere would bypass the engine's cookies, cache and
  // navigation decisions; so the page is loaded with GET and the developer told.
  bool otherMethod = !source.method.empty() && source.method != "GET";
  // The comparison is exact, so "get" is reported as another method. A body with no method is
  // logged as "GET with a body", and "POST" without a body as just "POST".
  if (!otherMethod && source.body.empty()) return;
  std::string method = otherMethod ? source.method : "GET";
  log::error(kCategory, "newSource asks for " + method + (source.body.empty() ? "" : " with a body") + " to " + url +
                            ", which this platform cannot send; loading it with GET and no body");
}

void WebContentView::loadRequestAfterCookies(const URLRequest& request) {
  std::weak_ptr<bool> alive = alive_;
  copyApplicationCookies([this, alive, request] {
    // The inner view is checked as well as the component, since recycling can remove it while the
    // cookies are being copied.
    if (alive.expired() || !inner_) return;
    observeCookieStore();
    // A request for the address already shown ends here without loading; reloading the current
    // page is the job of refreshPage.
    if (!request.url.empty() && request.url == inner_->url()) return;
    // An address with a host is loaded as a request and one without a host as a file. An empty
    // address clears the page with empty HTML.
    if (!request.url.empty() && !urlHost(request.url).empty()) {
      inner_->loadRequest(request);
    } else if (!request.url.empty()) {
      std::string readAccess = urlFromText(properties_.allowingReadAccessToURL);
      // Without a usable read-access address, access is limited to the loaded file itself.
      inner_->loadFileURL(request.url, readAccess.empty() ? request.url : readAccess);
    } else {
      inner_->loadHTMLString("", "");
    }
  });
}

// Inner web view life cycle.

void WebContentView::didMoveToWindow() {
  // Leaving a window keeps the inner view, so its page survives a move. After recycling, inner_ is
  // null and the next window gets a new one.
  if (hostView_->window() && !inner_) createInnerWebView();
  if (menuItemsSet_) attachLongPressRecognizer();
}

// This is a snapshot: a property read only here, such as incognito, affects the next inner view
// and not the current one.
WebViewConfiguration WebContentView::buildConfiguration() {
  WebViewConfiguration configuration;
  configuration.preferences.javaScriptEnabled = properties_.javaScriptEnabled;
  configuration.preferences.fraudulentWebsiteWarningEnabled = properties_.fraudulentWebsiteWarningEnabled;
  configuration.preferences.allowFileAccessFromFileURLs = properties_.allowFileAccessFromFileURLs;
  configuration.preferences.javaScriptCanOpenWindowsAutomatically = properties_.javaScriptCanOpenWindowsAutomatically;
  configuration.preferences.textInteractionEnabled = properties_.textInteractionEnabled;
  configuration.allowUniversalAccessFromFileURLs = properties_.allowUniversalAccessFromFileURLs;
  // Turning the cache off does not select the non-persistent store by itself: with incognito off,
  // cacheEnabled false and sharedCookiesEnabled false give Default, while cacheEnabled false and
  // sharedCookiesEnabled true give NonPersistent.
  bool nonPersistent = properties_.incognito ||
                       (properties_.sharedCookiesEnabled && !properties_.cacheEnabled);
  configuration.websiteDataStore = nonPersistent ? WebsiteDataStoreKind::NonPersistent : WebsiteDataStoreKind::Default;
  configuration.sharedProcessPool = properties_.useSharedProcessPool;
  configuration.preferredContentMode = contentModeFrom(properties_.contentMode);
  configuration.limitsNavigationsToAppBoundDomains = properties_.limitsNavigationsToAppBoundDomains;
  configuration.allowsAirPlayForMediaPlayback = properties_.allowsAirPlayForMediaPlayback;
  configuration.allowsInlineMediaPlayback = properties_.allowsInlineMediaPlayback;
  configuration.allowsPictureInPictureMediaPlayback = properties_.allowsPictureInPictureMediaPlayback;
  configuration.mediaPlaybackRequiresUserAction = properties_.mediaPlaybackRequiresUserAction;
  // Uses the applied value, not the property, so an untouched property detects nothing despite its
  // non-zero default.
  configuration.dataDetectorTypes = appliedDataDetectorTypes_;
  configuration.applicationNameForUserAgent = properties_.applicationNameForUserAgent;
  configuration.allowsLinkPreview = properties_.allowsLinkPreview;
  return configuration;
}

void WebContentView::createInnerWebView() {
  WebEngine* engine = sharedWebEngine(context().environment());
  // With no engine inner_ stays null, and the next window change tries again.
  if (!engine) return;
  WebViewConfiguration configuration = buildConfiguration();
  configuration.userContentController = engine->createUserContentController();
  std::weak_ptr<bool> alive = alive_;
  // The history handler is added once per inner view. installPageScripts removes only the bridge
  // handler, so this one lasts until teardown.
  configuration.userContentController->addScriptMessageHandler(kHistoryHandlerName, [this, alive](const ScriptMessage& message) {
    if (!alive.expired()) handleHistoryNotice(message);
  });
  inner_ = engine->createView(configuration);
  installPageScripts();
  inner_->setNavigationDelegate(this);
  inner_->setUIDelegate(this);
  inner_->setObserver(this);
  inner_->setAllowsBackForwardNavigationGestures(properties_.allowsBackForwardNavigationGestures);
  inner_->setCustomUserAgent(properties_.userAgent);
  inner_->setInspectable(properties_.webviewDebuggingEnabled);
  setUpInnerWebViewModel();
  // Loading comes last so that scripts, delegates and user agent are in place before the first
  // page starts.
  loadSource();
}

void WebContentView::installPageScripts() {
  if (!inner_) return;
  UserContentController& controller = inner_->userContentController();
  // Scripts and bridge handler are removed before being added again, so repeated calls leave no
  // duplicates, and switching messagingEnabled off simply leaves the handler out.
  controller.removeAllUserScripts();
  controller.removeScriptMessageHandler(kBridgeName);
  std::weak_ptr<bool> alive = alive_;
  auto addBridgeHandler = [&] {
    controller.addScriptMessageHandler(kBridgeName, [this, alive](const ScriptMessage& message) {
      if (!alive.expired()) handlePageMessage(message);
    });
  };
  // With Apple Pay enabled no user scripts are added, matching evaluateScript, which refuses to
  // run any. Only the message handler may still be installed.
  if (properties_.enableApplePay) {
    if (properties_.messagingEnabled) addBridgeHandler();
    return;
  }
  // No continuation is passed, so the scripts below are installed without waiting for the cookies.
  if (properties_.sharedCookiesEnabled) copyApplicationCookies(nullptr);
  if (properties_.messagingEnabled) addBridgeHandler();
  for (const auto& script : compilePageScripts(properties_)) controller.addUserScript(script);
}

void WebContentView::tearDownInnerWebView() {
  if (!inner_) return;
  inner_->userContentController().removeScriptMessageHandler(kBridgeName);
  inner_->userContentController().removeScriptMessageHandler(kHistoryHandlerName);
  inner_->setObserver(nullptr);
  inner_->pauseAllMediaPlayback();
  // Must precede the reset of inner_, through which the cookie store is reached. Clearing the id
  // afterwards prevents a second removal.
  if (cookieObserver_) inner_->httpCookieStore().removeObserver(*cookieObserver_);
  cookieObserver_.reset();
  inner_->setNavigationDelegate(nullptr);
  inner_->setUIDelegate(nullptr);
  inner_.reset();
  if (innerModel_) {
    innerModel_->scrollView().setDelegate(nullptr);
    innerModel_->scrollView().setPageScroller(nullptr);
    innerModel_->removeFromSuperview();
    innerModel_.reset();
  }
  // The menu controller is shared, so its items are cleared only if this view has set menu items.
  if (menuItemsSet_) UIMenuController::shared().setMenuItems({});
  UIEditMenuPresentation::shared().dismissFor(*hostView_);
  webViewDidExitFullscreen();
  // inner_ is already null, so the event carries an empty url and title and false flags, not the
  // last page's state. A teardown without an inner view returns early and sends nothing.
  emit("contentProcessDidTerminate", navigationState());
}

void WebContentView::prepareForRecycle() {
  tearDownInnerWebView();
  ComponentView::prepareForRecycle();
}

void WebContentView::invalidate() {
  // Only cookie observation stops here; the inner view and its page stay. The id is then cleared
  // so that teardown and the destructor do not remove the observer again.
  if (inner_ && cookieObserver_) inner_->httpCookieStore().removeObserver(*cookieObserver_);
  cookieObserver_.reset();
}

// Commands.

void WebContentView::handleCommand(std::string_view command, const ValueList& arguments) {
  // Logs an error and gives no value when the first argument is missing or not a text, and the
  // command is then dropped. Further arguments are ignored.
  auto textArgument = [&]() -> std::optional<std::string> {
    if (arguments.empty() || !arguments[0].is_string()) {
      log::error(kCategory, "Command " + std::string(command) + " needs a text argument");
      return std::nullopt;
    }
    return arguments[0].get<std::string>();
  };
  if (command == "stepBack") return stepBack();
  if (command == "stepForward") return stepForward();
  if (command == "refreshPage") return refreshPage();
  if (command == "haltLoading") return haltLoading();
  if (command == "takeFocus") return takeFocus();
  if (command == "evaluateScript") {
    if (auto script = textArgument()) evaluateScript(*script);
    return;
  }
  if (command == "sendPageMessage") {
    if (auto message = textArgument()) sendPageMessage(*message);
    return;
  }
  if (command == "purgeCache") {
    // A missing or non-boolean argument counts as false and is not logged, unlike a missing text
    // argument.
    purgeCache(!arguments.empty() && arguments[0].is_boolean() && arguments[0].get<bool>());
    return;
  }
  // openAddress, wipeFormEntries, wipeHistory and unknown names: no effect here.
}

void WebContentView::stepBack() {
  if (inner_) inner_->goBack();
}

void WebContentView::stepForward() {
  if (inner_) inner_->goForward();
}

void WebContentView::refreshPage() {
  if (!inner_) return;
  std::string url = urlFromText(properties_.newSource.uri);
  // When the inner view has no address yet there is no page to reload, so an address source is
  // loaded from the start, with its headers and cookies. Inline HTML goes to the engine's reload.
  if (properties_.newSource.html.empty() && !url.empty() && inner_->url().empty()) {
    loadSource();
    return;
  }
  inner_->reload();
}

void WebContentView::haltLoading() {
  if (inner_) inner_->stopLoading();
}

void WebContentView::takeFocus() {
  if (inner_) inner_->becomeFirstResponder();
}

void WebContentView::evaluateScript(const std::string& script) {
  if (!inner_) return;
  if (properties_.enableApplePay) {
    log::warning(kCategory, "Cannot run javascript when apple pay is enabled");
    return;
  }
  // The script's result is discarded and only a failure is logged. The callback captures nothing,
  // so it needs no check that the component still exists.
  inner_->evaluateJavaScript(script, [](Expected<Value> result) {
    if (!result)
      log::warning(kCategory,
                   "Error evaluating injectedJavaScript: This is possibly due to an unsupported return type. Try "
                   "adding true to the end of your injectedJavaScript string. " +
                       result.error().describe());
  });
}

// Going through evaluateScript means a message is also refused, with the same warning, while Apple
// Pay is enabled.
void WebContentView::sendPageMessage(const std::string& message) { evaluateScript(pageMessageScript(message)); }

void WebContentView::purgeCache(bool diskFiles) {
  if (!inner_) return;
  std::uint32_t types = website_data::MemoryCache | website_data::OfflineWebApplicationCache | website_data::FetchCache;
  // This goes beyond caches: pages also lose their local and session storage and their databases.
  if (diskFiles)
    types |= website_data::DiskCache | website_data::SessionStorage | website_data::LocalStorage |
             website_data::WebSQLDatabases | website_data::IndexedDBDatabases;
  inner_->removeWebsiteData(types, 0, nullptr);
}

}  // namespace zol::web
