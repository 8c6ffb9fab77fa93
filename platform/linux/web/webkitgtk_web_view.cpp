#include "platform/linux/web/webkitgtk_web_view.h"

#include <jsc/jsc.h>

#include <chrono>

#include "platform/linux/web/webkitgtk_conversions.h"
#include "platform/log.h"

namespace zol::web::gtk {

namespace {
constexpr const char* kHostWorld = "zol-host";
constexpr guint kFullscreenSettleSeconds = 5;

template <typename Completion>
struct Pending {
  std::weak_ptr<bool> alive;
  Completion completion;
};

Value valueFrom(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return nullptr;
  char* json = jsc_value_to_json(value, 0);
  if (!json) return nullptr;
  Value result = Value::parse(json, nullptr, false);
  g_free(json);
  return result.is_discarded() ? Value(nullptr) : result;
}

// A JSON string is a JavaScript string literal, whatever the text holds.
std::string jsStringLiteral(const std::string& text) { return Value(text).dump(); }

struct ScriptDialogHold {
  explicit ScriptDialogHold(WebKitScriptDialog* held) : dialog(webkit_script_dialog_ref(held)) {}
  ~ScriptDialogHold() {
    if (!closed) webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  }
  void close() {
    if (closed) return;
    closed = true;
    webkit_script_dialog_close(dialog);
  }
  WebKitScriptDialog* dialog;
  bool closed = false;
};
}  // namespace

WebKitEngineView::WebKitEngineView(WebKitWebContext* context, const WebViewConfiguration& configuration,
                                   std::shared_ptr<WebKitUserContentController> controller, int width, int height)
    : configuration_(configuration), controller_(std::move(controller)), context_(retainRef(context)) {
  configuration_.userContentController = controller_;
  WebKitSettings* settings = webkit_settings_new();
  webView_ = adoptRef(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", controller_->manager(), "settings",
      settings, "is-ephemeral", configuration.websiteDataStore == WebsiteDataStoreKind::NonPersistent, nullptr))));
  g_object_unref(settings);
  applySettings();

  window_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_.get()));
  gtk_widget_show_all(window_);

  WebKitWebsiteDataManager* dataManager = webkit_web_view_get_website_data_manager(webView_.get());
  cookieStore_ = std::make_unique<WebKitCookieStore>(webkit_website_data_manager_get_cookie_manager(dataManager));
  std::weak_ptr<bool> alive = alive_;
  controller_->setFrameURLProvider([this, alive] { return alive.expired() ? std::string() : url(); });
  connectSignals();
}

WebKitEngineView::~WebKitEngineView() {
  alive_.reset();
  controller_->setFrameURLProvider(nullptr);
  g_signal_handlers_disconnect_by_data(webView_.get(), this);
  webkit_web_view_stop_loading(webView_.get());
  if (!usedFullscreen_) {
    gtk_widget_destroy(window_);
    return;
  }
  // WebKit finishes a full-screen transition on a timer of its own that outlives an
  // offscreen window torn down right away (and crashes); let it finish first.
  struct Remains {
    GtkWidget* window;
    GObjectPtr<WebKitWebView> webView;
  };
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kFullscreenSettleSeconds,
      [](gpointer data) -> gboolean {
        gtk_widget_destroy(static_cast<Remains*>(data)->window);
        return G_SOURCE_REMOVE;
      },
      new Remains{window_, std::move(webView_)}, [](gpointer data) { delete static_cast<Remains*>(data); });
}

void WebKitEngineView::applySettings() {
  WebKitSettings* settings = webkit_web_view_get_settings(webView_.get());
  const auto& preferences = configuration_.preferences;
  webkit_settings_set_enable_javascript(settings, preferences.javaScriptEnabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings,
                                                                preferences.javaScriptCanOpenWindowsAutomatically);
  webkit_settings_set_allow_file_access_from_file_urls(settings, preferences.allowFileAccessFromFileURLs);
  webkit_settings_set_allow_universal_access_from_file_urls(settings,
                                                            configuration_.allowUniversalAccessFromFileURLs);
  webkit_settings_set_media_playback_requires_user_gesture(settings, configuration_.mediaPlaybackRequiresUserAction);
  webkit_settings_set_media_playback_allows_inline(settings, configuration_.allowsInlineMediaPlayback);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, false);
  const char* defaultAgent = webkit_settings_get_user_agent(settings);
  baseUserAgent_ = defaultAgent ? defaultAgent : "";
  if (!configuration_.applicationNameForUserAgent.empty()) {
    baseUserAgent_ += " " + configuration_.applicationNameForUserAgent;
    webkit_settings_set_user_agent(settings, baseUserAgent_.c_str());
  }
}

void WebKitEngineView::connectSignals() {
  auto* view = webView_.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(&WebKitEngineView::onDecidePolicy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebKitEngineView::onLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&WebKitEngineView::onLoadFailed), this);
  g_signal_connect(view, "authenticate", G_CALLBACK(&WebKitEngineView::onAuthenticate), this);
  g_signal_connect(view, "permission-request", G_CALLBACK(&WebKitEngineView::onPermissionRequest), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&WebKitEngineView::onScriptDialog), this);
  g_signal_connect(view, "create", G_CALLBACK(&WebKitEngineView::onCreate), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebKitEngineView::onProcessTerminated), this);
  g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(&WebKitEngineView::onProgress), this);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(&WebKitEngineView::onEnterFullscreen), this);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(&WebKitEngineView::onLeaveFullscreen), this);
  // From here on WebKit's own title is as fresh as the document's.
  g_signal_connect_swapped(view, "notify::title", G_CALLBACK(+[](gpointer data) {
                             static_cast<WebKitEngineView*>(data)->documentTitle_.reset();
                           }),
                           this);
}

std::string WebKitEngineView::url() const {
  const char* uri = webkit_web_view_get_uri(webView_.get());
  return uri ? uri : "";
}

std::string WebKitEngineView::title() const {
  if (documentTitle_) return *documentTitle_;
  const char* title = webkit_web_view_get_title(webView_.get());
  return title ? title : "";
}

bool WebKitEngineView::isLoading() const { return webkit_web_view_is_loading(webView_.get()); }
bool WebKitEngineView::canGoBack() const { return webkit_web_view_can_go_back(webView_.get()); }
bool WebKitEngineView::canGoForward() const { return webkit_web_view_can_go_forward(webView_.get()); }
double WebKitEngineView::estimatedProgress() const {
  return webkit_web_view_get_estimated_load_progress(webView_.get());
}

void WebKitEngineView::loadRequest(const URLRequest& request) {
  WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url.c_str());
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  apiLoadURL_ = webkit_uri_request_get_uri(uriRequest);
  webkit_web_view_load_request(webView_.get(), uriRequest);
  g_object_unref(uriRequest);
}

void WebKitEngineView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  apiLoadURL_ = baseURL.empty() ? "about:blank" : baseURL;
  webkit_web_view_load_html(webView_.get(), html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void WebKitEngineView::loadFileURL(const std::string& fileURL, const std::string& /*readAccessURL*/) {
  // WebKitGTK grants file pages access by its file-URL settings, not per load.
  apiLoadURL_ = fileURL;
  webkit_web_view_load_uri(webView_.get(), fileURL.c_str());
}

void WebKitEngineView::reload() { webkit_web_view_reload(webView_.get()); }
void WebKitEngineView::stopLoading() { webkit_web_view_stop_loading(webView_.get()); }
void WebKitEngineView::goBack() { webkit_web_view_go_back(webView_.get()); }
void WebKitEngineView::goForward() { webkit_web_view_go_forward(webView_.get()); }

void WebKitEngineView::evaluateJavaScript(const std::string& script, std::function<void(Expected<Value>)> completion) {
  evaluate(script, nullptr, std::move(completion));
}

void WebKitEngineView::evaluateInHostWorld(const std::string& script, std::function<void(Expected<Value>)> completion) {
  evaluate(script, kHostWorld, std::move(completion));
}

void WebKitEngineView::evaluate(const std::string& script, const char* world,
                                std::function<void(Expected<Value>)> completion) {
  using Completion = std::function<void(Expected<Value>)>;
  auto* pending = new Pending<Completion>{alive_, std::move(completion)};
  webkit_web_view_evaluate_javascript(
      webView_.get(), script.c_str(), static_cast<gssize>(script.size()), world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Completion>> pending(static_cast<Pending<Completion>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (pending->alive.expired() || !pending->completion) {
          if (value) g_object_unref(value);
          if (error) g_error_free(error);
          return;
        }
        if (error) {
          auto failure = Error::make("WKErrorDomain", 4, error->message ? error->message : "JavaScript exception");
          g_error_free(error);
          pending->completion(unexpected(std::move(failure)));
          return;
        }
        Value converted = valueFrom(value);
        if (value) g_object_unref(value);
        pending->completion(std::move(converted));
      },
      pending);
}

void WebKitEngineView::setCustomUserAgent(const std::string& userAgent) {
  WebKitSettings* settings = webkit_web_view_get_settings(webView_.get());
  webkit_settings_set_user_agent(settings, userAgent.empty() ? baseUserAgent_.c_str() : userAgent.c_str());
}

std::string WebKitEngineView::userAgent() const {
  const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(webView_.get()));
  return agent ? agent : "";
}

void WebKitEngineView::setAllowsBackForwardNavigationGestures(bool allows) {
  webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(webView_.get()), allows);
}

void WebKitEngineView::setInspectable(bool inspectable) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(webView_.get()), inspectable);
}

void WebKitEngineView::pauseAllMediaPlayback() {
  evaluateInHostWorld("document.querySelectorAll('video,audio').forEach(function(m){m.pause()});true", nullptr);
}

void WebKitEngineView::becomeFirstResponder() { gtk_widget_grab_focus(GTK_WIDGET(webView_.get())); }

void WebKitEngineView::removeWebsiteData(std::uint32_t dataTypes, std::int64_t since,
                                         std::function<void()> completion) {
  int types = 0;
  if (dataTypes & (website_data::MemoryCache | website_data::FetchCache)) types |= WEBKIT_WEBSITE_DATA_MEMORY_CACHE;
  if (dataTypes & website_data::DiskCache) types |= WEBKIT_WEBSITE_DATA_DISK_CACHE;
  if (dataTypes & website_data::OfflineWebApplicationCache) types |= WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE;
  if (dataTypes & website_data::SessionStorage) types |= WEBKIT_WEBSITE_DATA_SESSION_STORAGE;
  if (dataTypes & website_data::LocalStorage) types |= WEBKIT_WEBSITE_DATA_LOCAL_STORAGE;
  if (dataTypes & website_data::IndexedDBDatabases) types |= WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES;
  if (dataTypes & website_data::Cookies) types |= WEBKIT_WEBSITE_DATA_COOKIES;
  GTimeSpan timespan = 0;  // 0: everything
  if (since > 0) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    timespan = (now.count() - since) * G_TIME_SPAN_SECOND;
  }
  auto* pending = new Pending<std::function<void()>>{alive_, std::move(completion)};
  webkit_website_data_manager_clear(
      webkit_web_view_get_website_data_manager(webView_.get()), static_cast<WebKitWebsiteDataTypes>(types), timespan,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<std::function<void()>>> pending(static_cast<Pending<std::function<void()>>*>(data));
        webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
        if (!pending->alive.expired() && pending->completion) pending->completion();
      },
      pending);
}

void WebKitEngineView::clickAt(double x, double y) {
  GtkWidget* widget = GTK_WIDGET(webView_.get());
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  auto send = [&](GdkEventType type) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      event->motion.window = GDK_WINDOW(g_object_ref(window));
      event->motion.x = x;
      event->motion.y = y;
      event->motion.time = GDK_CURRENT_TIME;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(event, pointer);
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  };
  send(GDK_MOTION_NOTIFY);
  send(GDK_BUTTON_PRESS);
  send(GDK_BUTTON_RELEASE);
}

void WebKitEngineView::terminateWebProcess() { webkit_web_view_terminate_web_process(webView_.get()); }

// Navigation policy.

gboolean WebKitEngineView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      self->decideNavigationAction(decision, false);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      self->decideNavigationAction(decision, true);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      self->decideResponse(decision);
      return TRUE;
  }
  return FALSE;
}

void WebKitEngineView::decideNavigationAction(WebKitPolicyDecision* decision, bool newWindow) {
  WebKitNavigationAction* webAction =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(webAction);
  NavigationAction action;
  const char* uri = webkit_uri_request_get_uri(request);
  action.request.url = uri ? uri : "";
  const char* method = webkit_uri_request_get_http_method(request);
  action.request.method = method ? method : "GET";
  action.request.headers = headersFrom(webkit_uri_request_get_http_headers(request));
  action.navigationType = navigationTypeFrom(webkit_navigation_action_get_navigation_type(webAction));
  action.hasTargetFrame = !newWindow;
  action.request.mainDocumentURL = action.request.url;

  auto held = sharedRef(decision);
  NavigationActionDecision answer([held](NavigationActionPolicy policy) {
    if (policy == NavigationActionPolicy::Allow)
      webkit_policy_decision_use(held.get());
    else
      webkit_policy_decision_ignore(held.get());
  });

  if (!newWindow && !resentURL_.empty() && action.request.url == resentURL_) {
    // The same navigation sent again with an empty credential: already decided.
    resentURL_.clear();
    answer(NavigationActionPolicy::Allow);
    return;
  }
  resentURL_.clear();
  bool requestedByHost = !apiLoadURL_.empty() && action.request.url == apiLoadURL_;
  if (requestedByHost) apiLoadURL_.clear();
  // WebKitGTK does not say which frame a navigation targets. Frame loads come as
  // "other" navigations; ask the current document whether a frame element asks for
  // this URL.
  bool mayBeFrameLoad = !newWindow && !requestedByHost && action.navigationType == NavigationType::Other &&
                        !webkit_navigation_action_is_redirect(webAction) && !url().empty();
  if (!mayBeFrameLoad) {
    deliverNavigationAction(std::move(action), std::move(answer), webkit_navigation_action_is_redirect(webAction));
    return;
  }
  std::string check =
      "(function(u){var f=document.querySelectorAll('iframe,frame');for(var i=0;i<f.length;i++){if(f[i].src===u)"
      "return true}return false})(" +
      jsStringLiteral(action.request.url) + ")";
  auto shared = std::make_shared<std::pair<NavigationAction, NavigationActionDecision>>(std::move(action),
                                                                                        std::move(answer));
  evaluateInHostWorld(check, [this, shared](Expected<Value> isFrame) {
    if (isFrame && isFrame->is_boolean() && isFrame->get<bool>()) {
      shared->first.targetIsMainFrame = false;
      shared->first.request.mainDocumentURL = url();
    }
    deliverNavigationAction(std::move(shared->first), std::move(shared->second), false);
  });
}

void WebKitEngineView::deliverNavigationAction(NavigationAction action, NavigationActionDecision decision,
                                               bool redirect) {
  if (action.hasTargetFrame && action.targetIsMainFrame) {
    mainRequest_ = action.request;
    // A redirect continues the navigation: one empty credential for the whole chain,
    // so servers redirecting among challenged pages cannot make it loop.
    if (!redirect) emptyCredentialSent_ = false;
  }
  if (!navigationDelegate_) {
    decision(NavigationActionPolicy::Allow);
    return;
  }
  navigationDelegate_->decidePolicyForNavigationAction(action, std::move(decision));
}

void WebKitEngineView::decideResponse(WebKitPolicyDecision* decision) {
  NavigationResponse response = responseFrom(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  auto held = sharedRef(decision);
  NavigationResponseDecision answer([held, response](NavigationResponsePolicy policy) {
    if (policy == NavigationResponsePolicy::Cancel) {
      webkit_policy_decision_ignore(held.get());
    } else if (!response.canShowMIMEType) {
      // Shown as WebKit would: a type it cannot display is downloaded.
      webkit_policy_decision_download(held.get());
    } else {
      webkit_policy_decision_use(held.get());
    }
  });
  if (!navigationDelegate_) {
    answer(NavigationResponsePolicy::Allow);
    return;
  }
  navigationDelegate_->decidePolicyForNavigationResponse(response, std::move(answer));
}

// Load progress and failures.

void WebKitEngineView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->documentTitle_.reset();
      self->committed_ = false;
      self->failedThisLoad_ = false;
      break;
    case WEBKIT_LOAD_REDIRECTED: break;
    case WEBKIT_LOAD_COMMITTED:
      self->committed_ = true;
      if (self->navigationDelegate_) self->navigationDelegate_->didCommitNavigation();
      break;
    case WEBKIT_LOAD_FINISHED: {
      if (self->failedThisLoad_) break;
      // WebKitGTK may announce the title after the load finished; read it from the
      // document so the finish report carries it, as on the phone.
      self->evaluateInHostWorld("document.title", [self](Expected<Value> title) {
        if (title && title->is_string()) self->documentTitle_ = title->get<std::string>();
        if (self->navigationDelegate_) self->navigationDelegate_->didFinishNavigation();
      });
      break;
    }
  }
}

gboolean WebKitEngineView::onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* failingURI, GError* error,
                                        gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  self->failedThisLoad_ = true;
  WebError webError = webErrorFrom(error, failingURI);
  if (self->navigationDelegate_) {
    if (event == WEBKIT_LOAD_COMMITTED || self->committed_)
      self->navigationDelegate_->didFailNavigation(webError);
    else
      self->navigationDelegate_->didFailProvisionalNavigation(webError);
  }
  // Nothing of WebKitGTK's own error page: the owner reports failures.
  return TRUE;
}

// Challenges, permissions, dialogs, windows.

gboolean WebKitEngineView::onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  AuthenticationChallenge challenge;
  switch (webkit_authentication_request_get_scheme(request)) {
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: challenge.method = AuthenticationMethod::HTTPBasic; break;
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: challenge.method = AuthenticationMethod::HTTPDigest; break;
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
      challenge.method = AuthenticationMethod::ClientCertificate;
      break;
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
      challenge.method = AuthenticationMethod::ServerTrust;
      break;
    default: challenge.method = AuthenticationMethod::Other; break;
  }
  const char* host = webkit_authentication_request_get_host(request);
  challenge.host = host ? host : "";
  challenge.port = webkit_authentication_request_get_port(request);
  const char* realm = webkit_authentication_request_get_realm(request);
  challenge.realm = realm ? realm : "";
  challenge.previousFailureCount = webkit_authentication_request_is_retry(request) ? 1 : 0;

  auto held = sharedRef(request);
  bool serverTrust = challenge.method == AuthenticationMethod::ServerTrust;
  bool basic = challenge.method == AuthenticationMethod::HTTPBasic;
  std::weak_ptr<bool> alive = self->alive_;
  std::string challengeHost = challenge.host;
  ChallengeDecision decision([self, alive, held, serverTrust, basic, challengeHost](ChallengeAnswer answer) {
    switch (answer.disposition) {
      case AuthChallengeDisposition::UseCredential:
        if (basic && answer.credential && answer.credential->user.empty() && answer.credential->password.empty() &&
            !alive.expired() && self->resendWithEmptyBasicCredential(challengeHost)) {
          webkit_authentication_request_cancel(held.get());
        } else if (answer.credential) {
          WebKitCredential* credential = webkit_credential_new(
              answer.credential->user.c_str(), answer.credential->password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
          webkit_authentication_request_authenticate(held.get(), credential);
          webkit_credential_free(credential);
        } else {
          webkit_authentication_request_authenticate(held.get(), nullptr);
        }
        break;
      case AuthChallengeDisposition::PerformDefaultHandling:
        // With no one to ask: untrusted servers are refused, other challenges go on
        // without a credential (the page shows the server's answer).
        if (serverTrust)
          webkit_authentication_request_cancel(held.get());
        else
          webkit_authentication_request_authenticate(held.get(), nullptr);
        break;
      case AuthChallengeDisposition::CancelAuthenticationChallenge:
        webkit_authentication_request_cancel(held.get());
        break;
    }
  });
  if (!self->navigationDelegate_) {
    decision(ChallengeAnswer{});
    return TRUE;
  }
  self->navigationDelegate_->didReceiveAuthenticationChallenge(challenge, std::move(decision));
  return TRUE;
}

bool WebKitEngineView::resendWithEmptyBasicCredential(const std::string& challengeHost) {
  // Only the main document's own load: nothing committed yet, and its host asks.
  if (committed_ || !isLoading() || url().empty() || hostOf(url()) != challengeHost) return false;
  if (!mainRequest_ || mainRequest_->url != url()) return false;
  // Once per navigation; and a form's method and body cannot be sent again here.
  if (emptyCredentialSent_ || (mainRequest_->method != "GET" && !mainRequest_->method.empty())) return false;
  emptyCredentialSent_ = true;
  WebKitURIRequest* uriRequest = webkit_uri_request_new(mainRequest_->url.c_str());
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
    for (const auto& [name, value] : mainRequest_->headers) {
      if (g_ascii_strcasecmp(name.c_str(), "Authorization") != 0)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    // ":" in Base64: an empty user name and password.
    soup_message_headers_replace(headers, "Authorization", "Basic Og==");
  }
  resentURL_ = mainRequest_->url;
  apiLoadURL_.clear();
  webkit_web_view_load_request(webView_.get(), uriRequest);
  g_object_unref(uriRequest);
  return true;
}

gboolean WebKitEngineView::onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || !self->uiDelegate_) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  bool audio = webkit_user_media_permission_is_for_audio_device(media);
  bool video = webkit_user_media_permission_is_for_video_device(media);
  MediaCaptureType type = audio && video ? MediaCaptureType::CameraAndMicrophone
                          : video        ? MediaCaptureType::Camera
                                         : MediaCaptureType::Microphone;
  auto held = sharedRef(request);
  PermissionDecisionHandler decision([held](PermissionDecision answer) {
    // No system prompt exists on this device: a prompt that nobody answers denies.
    if (answer == PermissionDecision::Grant)
      webkit_permission_request_allow(held.get());
    else
      webkit_permission_request_deny(held.get());
  });
  // WebKitGTK names no requesting frame; the page's own host stands for it.
  self->uiDelegate_->requestMediaCapturePermission(hostOf(self->url()), type, std::move(decision));
  return TRUE;
}

gboolean WebKitEngineView::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  if (!self->uiDelegate_) return FALSE;
  auto hold = std::make_shared<ScriptDialogHold>(dialog);
  const char* text = webkit_script_dialog_get_message(dialog);
  std::string message = text ? text : "";
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      self->uiDelegate_->runJavaScriptAlertPanel(message, AlertCompletion([hold](bool) { hold->close(); }));
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      self->uiDelegate_->runJavaScriptConfirmPanel(message, ConfirmCompletion([hold](bool confirmed) {
                                                     webkit_script_dialog_confirm_set_confirmed(hold->dialog, confirmed);
                                                     hold->close();
                                                   }));
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
      self->uiDelegate_->runJavaScriptTextInputPanel(
          message, defaultText ? defaultText : "", PromptCompletion([hold](std::optional<std::string> text) {
            if (text) webkit_script_dialog_prompt_set_text(hold->dialog, text->c_str());
            hold->close();
          }));
      return TRUE;
    }
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      hold->close();
      return TRUE;
  }
  return FALSE;
}

GtkWidget* WebKitEngineView::onCreate(WebKitWebView*, WebKitNavigationAction* webAction, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  if (!self->uiDelegate_) return nullptr;
  NavigationAction action;
  WebKitURIRequest* request = webkit_navigation_action_get_request(webAction);
  const char* uri = webkit_uri_request_get_uri(request);
  action.request.url = uri ? uri : "";
  action.request.mainDocumentURL = action.request.url;
  action.navigationType = navigationTypeFrom(webkit_navigation_action_get_navigation_type(webAction));
  action.hasTargetFrame = false;
  action.targetIsMainFrame = false;
  self->uiDelegate_->createWebViewForNavigationAction(action);
  return nullptr;
}

void WebKitEngineView::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  if (self->navigationDelegate_) self->navigationDelegate_->webContentProcessDidTerminate();
}

void WebKitEngineView::onProgress(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  if (self->observer_) self->observer_->estimatedProgressDidChange(self->estimatedProgress());
}

// Full screen. WebKit goes on to ask the offscreen window to be full screen, which no
// window system ever confirms: the page's document.fullscreenElement stays unset, but
// it can leave again with document.exitFullscreen().

gboolean WebKitEngineView::onEnterFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  self->usedFullscreen_ = true;
  if (!self->fullscreen_) {
    self->fullscreen_ = true;
    if (self->uiDelegate_) self->uiDelegate_->webViewDidEnterFullscreen();
  }
  return FALSE;
}

gboolean WebKitEngineView::onLeaveFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  if (self->fullscreen_) {
    self->fullscreen_ = false;
    if (self->uiDelegate_) self->uiDelegate_->webViewDidExitFullscreen();
  }
  return FALSE;
}

}  // namespace zol::web::gtk
