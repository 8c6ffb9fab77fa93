/*
 * Runs one WebKitWebView in an offscreen window and translates between WebKitGTK's signals and the
 * engine's delegates, observer and completions. Loads go out through the load methods, which first
 * tell frames_ what is coming; WebKit then asks back through the policy signals, and the answers
 * may be given later because the WebKit objects are held meanwhile. Results of asynchronous calls
 * are dropped once alive_ has expired. The read grant and handler names are pushed to the
 * web-process extension, whose messages come back through onUserMessage to tell frames, script
 * messages and capture requests apart.
 */
#include "platform/linux/web/webkitgtk_web_view.h"

#include <jsc/jsc.h>

#include <chrono>

#include "platform/linux/web/web_extension_protocol.h"
#include "platform/linux/web/webkitgtk_conversions.h"
#include "platform/linux/web/webkitgtk_downloads.h"
#include "platform/log.h"

namespace zol::web::gtk {

namespace {
// Shared with PageStateReporter, whose report script is evaluated from here.
constexpr const char* kHostWorld = PageStateReporter::kWorld;
// Key under which the web view carries a pointer to its engine view, so that fromWebView() can
// find it.
constexpr const char* kEngineViewKey = "zol-engine-view";
constexpr guint kFullscreenSettleSeconds = 5;

// Heap data of one asynchronous WebKit call. The C callback takes it into a unique_ptr, so it is
// freed on each way out, and checks alive before touching the completion, since the view may be
// gone by then.
template <typename Completion>
struct Pending {
  std::weak_ptr<bool> alive;
  Completion completion;
};

// Goes through JSON, so a result that has no JSON form, such as a function, ends as null. Parsing
// is told not to throw; a discarded parse also becomes null rather than reaching the caller.
Value valueFrom(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return nullptr;
  char* json = jsc_value_to_json(value, 0);
  if (!json) return nullptr;
  Value result = Value::parse(json, nullptr, false);
  g_free(json);
  return result.is_discarded() ? Value(nullptr) : result;
}

// The local path a file URL names; none for anything else.
std::optional<std::string> localPath(const std::string& url) {
  const char* scheme = g_uri_peek_scheme(url.c_str());
  if (!scheme || !g_str_equal(scheme, "file")) return std::nullopt;
  char* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
  if (!path) return std::nullopt;
  std::string result = path;
  g_free(path);
  return result;
}

// A document's URL without its fragment, which responses do not carry.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// Keeps a script dialog open until the host has answered. The page's script waits for the dialog,
// so the destructor closes one whose completion was dropped without being called; the flag keeps
// it from being closed twice.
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

// Builds the web view first, since everything later works on it, then shows it in its window, and
// connects the signals before any load can start. The controller is shared with the caller, while
// the extension host is held by reference and must outlive the view.
WebKitEngineView::WebKitEngineView(WebKitWebContext* context, const WebViewConfiguration& configuration,
                                   std::shared_ptr<WebKitUserContentController> controller,
                                   WebExtensionHost& extensionHost, int width, int height)
    : configuration_(configuration),
      controller_(std::move(controller)),
      extensionHost_(extensionHost),
      context_(retainRef(context)) {
  configuration_.userContentController = controller_;
  WebKitSettings* settings = webkit_settings_new();
  // A new widget starts with a floating reference. Sinking it gives this object a real one, which
  // adoptRef takes over without adding another.
  webView_ = adoptRef(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", controller_->manager(), "settings",
      settings, "is-ephemeral", configuration.websiteDataStore == WebsiteDataStoreKind::NonPersistent, nullptr))));
  g_object_unref(settings);
  g_object_set_data(G_OBJECT(webView_.get()), kEngineViewKey, this);
  applySettings();

  // An offscreen window gives the widget a realized GDK window to lay out and draw in, and
  // clickAt() to send events to, without anything on the screen.
  window_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_.get()));
  gtk_widget_show_all(window_);

  WebKitWebsiteDataManager* dataManager = webkit_web_view_get_website_data_manager(webView_.get());
  cookieStore_ = std::make_unique<WebKitCookieStore>(webkit_website_data_manager_get_cookie_manager(dataManager));
  // Each change of the handler names sends the page a new configuration. The call after it covers
  // the handlers that were registered before this view existed.
  handlerNamesObserver_ = controller_->observeHandlerNames([this] { configureExtension(); });
  configureExtension();
  connectSignals();
  PageStateReporter::Listener listener;
  listener.scrolled = [this](const PageScrollMetrics& metrics) {
    // Positions the page passes through while the host's own scrolls are still being
    // applied are stale by the time they arrive.
    if (observer_ && hostScrollsInFlight_ == 0) observer_->pageScrollDidChange(metrics);
  };
  listener.focused = [this](bool userIsInteracting) {
    if (observer_) observer_->editableElementDidFocus(userIsInteracting);
  };
  listener.blurred = [this] {
    if (observer_) observer_->editableElementDidBlur();
  };
  pageState_ = std::make_unique<PageStateReporter>(*controller_, std::move(listener));
}

WebKitEngineView::~WebKitEngineView() {
  // Comes first: completions still on their way hold weak pointers to this flag and check it
  // before they use the view.
  alive_.reset();
  pageState_.reset();
  // The controller may live on with other owners, and the observer captured this view.
  controller_->stopObserving(handlerNamesObserver_);
  extensionHost_.forgetPage(webView_.get());
  g_object_set_data(G_OBJECT(webView_.get()), kEngineViewKey, nullptr);
  // The signal handlers were all connected with this view as their data, so one call removes them.
  // It must come before loading is stopped, or the resulting load failure would reach a
  // half-destroyed view.
  g_signal_handlers_disconnect_by_data(webView_.get(), this);
  webkit_web_view_stop_loading(webView_.get());
  // A view that was never in full screen can take its window down at once; the other case has to
  // wait for WebKit.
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
  // The timer owns the window and the last reference held here to the web view. After five seconds
  // the window is destroyed, then the destroy notify deletes Remains and lets go of the web view.
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kFullscreenSettleSeconds,
      [](gpointer data) -> gboolean {
        gtk_widget_destroy(static_cast<Remains*>(data)->window);
        return G_SOURCE_REMOVE;
      },
      new Remains{window_, std::move(webView_)}, [](gpointer data) { delete static_cast<Remains*>(data); });
}

// Runs once, from the constructor. Settings that the host can change later, such as the user agent
// or the gestures, have methods of their own.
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
  // The simulated device's camera and microphone.
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  extensionHost_.prepareSettings(settings);
  // WebKit's default agent must be read before it is changed. With a default of "X" and the
  // application name "App/1" the base becomes "X App/1", and setCustomUserAgent() returns to that
  // base.
  const char* defaultAgent = webkit_settings_get_user_agent(settings);
  baseUserAgent_ = defaultAgent ? defaultAgent : "";
  if (!configuration_.applicationNameForUserAgent.empty()) {
    baseUserAgent_ += " " + configuration_.applicationNameForUserAgent;
    webkit_settings_set_user_agent(settings, baseUserAgent_.c_str());
  }
}

// Each handler gets this view as its data, which the destructor relies on to disconnect them
// together. New connections on the web view should keep to that.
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
  g_signal_connect(view, "user-message-received", G_CALLBACK(&WebKitEngineView::onUserMessage), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(&WebKitEngineView::onContextMenu), this);
  // The main frame's provisional loads and redirects move the URI before WebKit asks.
  g_signal_connect_swapped(view, "notify::uri", G_CALLBACK(+[](gpointer data) {
                             // Keeps frames_ informed of the main frame's address, which it needs
                             // when decideNavigationAction() asks which frame a navigation belongs
                             // to.
                             auto* self = static_cast<WebKitEngineView*>(data);
                             self->frames_.mainURLChanged(self->url());
                           }),
                           this);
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
  // Set from the document when a load finishes, and dropped when a new load starts or WebKit
  // announces a title, so it covers just the time in which WebKit's own title may lag behind.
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
  // There are no headers to fill for a request that is not HTTP. Replacing rather than appending
  // leaves one value per name, the last one given.
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  // The address is read back from the WebKit request, whose spelling may differ from the string
  // passed in, so that it matches what WebKit asks about later. It has to be announced before the
  // load starts.
  frames_.hostWillNavigate(webkit_uri_request_get_uri(uriRequest));
  webkit_web_view_load_request(webView_.get(), uriRequest);
  g_object_unref(uriRequest);
}

void WebKitEngineView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  // A file base URL also becomes the page's read grant, so it needs the extension just as
  // loadFileURL() does. Other base URLs skip this block.
  if (auto base = localPath(baseURL)) {
    if (!extensionHost_.available()) return refuseUnconfinedFileLoad(baseURL);
    readAccess_ = std::move(base);
    configureExtension();
  }
  // HTML loaded without a base URL gets the address about:blank, so that is what frames_ is told
  // to expect.
  frames_.hostWillNavigate(baseURL.empty() ? "about:blank" : baseURL);
  webkit_web_view_load_html(webView_.get(), html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void WebKitEngineView::loadFileURL(const std::string& fileURL, const std::string& readAccessURL) {
  if (!extensionHost_.available()) return refuseUnconfinedFileLoad(fileURL);
  // WebKitGTK lets a file page load any local file it can display; the extension
  // refuses the loads outside this grant.
  readAccess_ = localPath(readAccessURL);
  // Sent before the load begins, so that the page's file loads are judged by the new grant. A
  // readAccessURL that is not a file URL leaves no grant, and then no file may be read.
  configureExtension();
  frames_.hostWillNavigate(fileURL);
  webkit_web_view_load_uri(webView_.get(), fileURL.c_str());
}

// Reports the refusal from within the load call itself, before it returns, and starts no load.
// Without a delegate the refusal passes silently.
void WebKitEngineView::refuseUnconfinedFileLoad(const std::string& url) {
  // Without the extension nothing would keep the page to what it may read.
  if (navigationDelegate_)
    navigationDelegate_->didFailProvisionalNavigation(
        WebError{"NSURLErrorDomain", -1102, "The file cannot be shown: local files cannot be confined here", url});
}

void WebKitEngineView::reload() {
  // A reload is announced under the current address, as it would otherwise look like a navigation
  // the page began.
  frames_.hostWillNavigate(url());
  webkit_web_view_reload(webView_.get());
}

void WebKitEngineView::stopLoading() { webkit_web_view_stop_loading(webView_.get()); }

void WebKitEngineView::goBack() {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(webView_.get());
  // At the start of the history there is no item: nothing is announced and WebKit has nowhere to
  // go.
  if (WebKitBackForwardListItem* item = webkit_back_forward_list_get_back_item(list))
    frames_.hostWillNavigate(webkit_back_forward_list_item_get_uri(item));
  webkit_web_view_go_back(webView_.get());
}

void WebKitEngineView::goForward() {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(webView_.get());
  if (WebKitBackForwardListItem* item = webkit_back_forward_list_get_forward_item(list))
    frames_.hostWillNavigate(webkit_back_forward_list_item_get_uri(item));
  webkit_web_view_go_forward(webView_.get());
}

void WebKitEngineView::evaluateJavaScript(const std::string& script, std::function<void(Expected<Value>)> completion) {
  evaluate(script, nullptr, std::move(completion));
}

void WebKitEngineView::evaluateInHostWorld(const std::string& script, std::function<void(Expected<Value>)> completion) {
  evaluate(script, kHostWorld, std::move(completion));
}

// Common path of both evaluate methods. A null world runs the script in the page's own world, a
// name in an isolated one that shares the document but not the page's variables.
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
        // The result still has to be finished and released when nobody wants it; a null completion
        // is a normal case, used for scripts run for their effect.
        if (pending->alive.expired() || !pending->completion) {
          if (value) g_object_unref(value);
          if (error) g_error_free(error);
          return;
        }
        // An exception in the script and a failure to run it both arrive here, and both are
        // reported under the same domain and code. The message is copied into the failure before
        // the GError is freed.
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
  // An empty string means "no custom agent" and restores the base agent worked out in
  // applySettings(), application name included.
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
  // The trailing true gives the script a plain result in place of the undefined that forEach
  // returns.
  evaluateInHostWorld("document.querySelectorAll('video,audio').forEach(function(m){m.pause()});true", nullptr);
}

void WebKitEngineView::becomeFirstResponder() { gtk_widget_grab_focus(GTK_WIDGET(webView_.get())); }

void WebKitEngineView::removeWebsiteData(std::uint32_t dataTypes, std::int64_t since,
                                         std::function<void()> completion) {
  int types = 0;
  // The memory cache and the fetch cache share one WebKit type, so asking for either clears the
  // same data.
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
    // WebKit wants an age in microseconds where the caller gives a moment in seconds since the
    // epoch. With now at 1000 and since at 400, the span is 600 seconds, or 600000000
    // microseconds, and data changed within it is cleared.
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

void WebKitEngineView::scrollPageTo(double x, double y) {
  std::string script = "window.scrollTo({left: " + std::to_string(x) + ", top: " + std::to_string(y) +
                       ", behavior: 'instant'}); " + PageStateReporter::reportNowScript();
  // Counts scrolls that the page has not yet confirmed; while it is above zero the scrolled
  // listener drops reports. Two quick scrolls take it to 2, and reports pass again when the second
  // completion brings it back to 0. A failed evaluation also runs the completion, so the count
  // comes back down then too.
  ++hostScrollsInFlight_;
  std::weak_ptr<bool> alive = alive_;
  evaluateInHostWorld(script, [this, alive](Expected<Value>) {
    if (alive.expired()) return;
    --hostScrollsInFlight_;
    // The place the page settled at, now that nothing of the host's is pending.
    if (hostScrollsInFlight_ == 0) evaluateInHostWorld(PageStateReporter::reportNowScript(), nullptr);
  });
}

void WebKitEngineView::setViewportSize(double width, double height) {
  // Sizes below one pixel are ignored and the previous size stays, as happens for a view that has
  // not been laid out yet.
  if (width < 1 || height < 1) return;
  // Adding a half before the cut rounds to the nearest pixel: 320.5 gives 321 and 320.4 gives 320.
  // The widget and its window must get the same size.
  int w = static_cast<int>(width + 0.5);
  int h = static_cast<int>(height + 0.5);
  gtk_widget_set_size_request(GTK_WIDGET(webView_.get()), w, h);
  gtk_window_resize(GTK_WINDOW(window_), w, h);
}

void WebKitEngineView::setBackgroundColor(const std::optional<RGBAColor>& color) {
  // Without a color the background is fully transparent, not white.
  GdkRGBA rgba{0, 0, 0, 0};
  if (color) rgba = GdkRGBA{color->red, color->green, color->blue, color->alpha};
  webkit_web_view_set_background_color(webView_.get(), &rgba);
}

void WebKitEngineView::executeEditingCommand(EditingCommand command) {
  const char* name = WEBKIT_EDITING_COMMAND_COPY;
  switch (command) {
    case EditingCommand::Copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
    case EditingCommand::Cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
    case EditingCommand::Paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
    case EditingCommand::SelectAll: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    // WebKitGTK has no constant for this command, so its editing name is written out.
    case EditingCommand::Delete: name = "Delete"; break;
  }
  webkit_web_view_execute_editing_command(webView_.get(), name);
}

// Feeds made-up pointer events straight to the widget, in the view's own coordinates. The events
// are delivered before the method returns, though the page handles them in its own process later.
void WebKitEngineView::clickAt(double x, double y) {
  GtkWidget* widget = GTK_WIDGET(webView_.get());
  GdkWindow* window = gtk_widget_get_window(widget);
  // A widget that is not realized has no window to receive events.
  if (!window) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  auto send = [&](GdkEventType type) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      // The event owns a reference to its window and gdk_event_free() drops it, so one must be
      // added here and in the button case.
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
  // The pointer has to arrive before it presses, as with a real mouse, so that the page sees the
  // hover first. Press and release at the same point then make a click.
  send(GDK_MOTION_NOTIFY);
  send(GDK_BUTTON_PRESS);
  send(GDK_BUTTON_RELEASE);
}

// The end of the process is reported back through onProcessTerminated, like a crash.
void WebKitEngineView::terminateWebProcess() { webkit_web_view_terminate_web_process(webView_.get()); }

namespace {
// WebKit's surface may be of any kind; drawing it onto an image surface gives plain rows.
RasterImage rasterFrom(cairo_surface_t* surface) {
  // A fresh context's clip extents give the size of a surface whatever its kind, whereas width and
  // height getters exist just for some kinds. The origin may lie away from zero, which is why both
  // corners are kept.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_t* probe = cairo_create(surface);
  cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
  cairo_destroy(probe);
  RasterImage image;
  image.width = static_cast<int>(x2 - x1);
  image.height = static_cast<int>(y2 - y1);
  if (image.empty()) return image;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // Cairo draws straight into the vector's memory, so the vector must not be resized while the
  // target exists. A pixel takes four bytes: a width of 100 gives rows of 400 bytes without
  // padding.
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width, image.height,
      image.width * 4);
  cairo_t* cr = cairo_create(target);
  // Moves the surface's top left corner to the image's origin; with x1 at 10, column 10 lands in
  // column 0.
  cairo_set_source_surface(cr, surface, -x1, -y1);
  // Copies the pixels with their alpha instead of blending them over what is there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the pixels before the surface goes and the vector is handed out.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  return image;
}
}  // namespace

void WebKitEngineView::snapshotVisiblePage(std::function<void(Expected<RasterImage>)> completion) {
  using Completion = std::function<void(Expected<RasterImage>)>;
  auto* pending = new Pending<Completion>{alive_, std::move(completion)};
  webkit_web_view_get_snapshot(
      webView_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Completion>> pending(static_cast<Pending<Completion>*>(data));
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // The snapshot has been finished by now, so its surface or error must be released even
        // when nobody is left to receive it.
        if (pending->alive.expired() || !pending->completion) {
          if (surface) cairo_surface_destroy(surface);
          if (error) g_error_free(error);
          return;
        }
        if (!surface) {
          auto failure = Error::make("web", 2, error && error->message ? error->message : "no page picture");
          if (error) g_error_free(error);
          pending->completion(unexpected(std::move(failure)));
          return;
        }
        RasterImage image = rasterFrom(surface);
        cairo_surface_destroy(surface);
        pending->completion(std::move(image));
      },
      pending);
}

// Navigation policy.

gboolean WebKitEngineView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  // TRUE tells WebKit that the host will answer the decision. The answer may come after this
  // handler has returned, because the decision is kept referenced until then.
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

// Handles navigations in a frame and those asking for a new window. It fills in the action, works
// out which frame is meant, and leaves the answer to deliverNavigationAction(), except for a load
// that was already decided.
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
  // Right for a main frame and for a new window; a sub-frame gets its page's address further down.
  action.request.mainDocumentURL = action.request.url;
  bool redirect = webkit_navigation_action_is_redirect(webAction);

  // The reference lives in the answer's closure, so the decision stays valid however late the
  // delegate calls it. The closure does not touch the view and works after the view is gone.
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
  // Another navigation came instead of the one sent again, so the exemption must not linger and
  // let a later load of that address past the delegate.
  resentURL_.clear();
  if (!newWindow) {
    // WebKit does not say which frame navigates. The answer comes from what the load methods and
    // the extension announced, with the history's addresses to help with moves through it.
    NavigationFrame frame = frames_.resolve(action.request.url, action.navigationType, redirect, historyURLs());
    action.targetIsMainFrame = frame.mainFrame;
    // When the frame's page is not known, the address the view shows now stands in for it.
    if (!frame.mainFrame) action.request.mainDocumentURL = frame.mainDocumentURL.empty() ? url() : frame.mainDocumentURL;
  }
  deliverNavigationAction(std::move(action), std::move(answer), redirect);
}

// Lists the addresses behind and ahead of the current page, without the current one itself.
std::vector<std::string> WebKitEngineView::historyURLs() const {
  std::vector<std::string> urls;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(webView_.get());
  for (GList* items : {webkit_back_forward_list_get_back_list(list), webkit_back_forward_list_get_forward_list(list)}) {
    for (GList* item = items; item; item = item->next)
      urls.emplace_back(webkit_back_forward_list_item_get_uri(WEBKIT_BACK_FORWARD_LIST_ITEM(item->data)));
    // The list nodes belong to the caller and the items to WebKit, so just the nodes are freed.
    g_list_free(items);
  }
  return urls;
}

// The one place where the delegate is asked about an action, for navigations as they begin and for
// those recognized at their response.
void WebKitEngineView::deliverNavigationAction(NavigationAction action, NavigationActionDecision decision,
                                               bool redirect) {
  if (action.hasTargetFrame && action.targetIsMainFrame) {
    // decideResponse() compares the response with this address, and
    // resendWithEmptyBasicCredential() repeats the stored request. Both need the values of the
    // latest main frame navigation, redirects included.
    askedMainURL_ = action.request.url;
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
  // The usual case: a sub-frame's response, or a main frame response to an address already asked
  // about. Fragments are cut on both sides, so a request for /x#top matches a response from /x.
  if (!response.forMainFrame || withoutFragment(response.url) == withoutFragment(askedMainURL_)) {
    continueResponse(response, std::move(held));
    return;
  }
  // The main frame's navigation was not known as the main frame's when it was asked
  // about (another origin's frame navigated the page): ask again, as the main
  // frame's, before anything of it is shown.
  NavigationAction action;
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
  action.request.url = response.url;
  action.request.mainDocumentURL = response.url;
  action.request.method = method ? method : "GET";
  if (request) action.request.headers = headersFrom(webkit_uri_request_get_http_headers(request));
  std::weak_ptr<bool> alive = alive_;
  // Going on needs the view, so an answer that comes after its end ignores the load. Allowing here
  // just leads to the second question, the one about the response.
  NavigationActionDecision answer([this, alive, held, response](NavigationActionPolicy policy) {
    if (policy == NavigationActionPolicy::Cancel || alive.expired()) {
      webkit_policy_decision_ignore(held.get());
      return;
    }
    continueResponse(response, held);
  });
  // Part of the navigation already under way (its challenges included).
  deliverNavigationAction(std::move(action), std::move(answer), true);
}

void WebKitEngineView::continueResponse(const NavigationResponse& response,
                                        std::shared_ptr<WebKitPolicyDecision> held) {
  NavigationResponseDecision answer([held, response](NavigationResponsePolicy policy) {
    // A type WebKit cannot show is not shown, and never downloaded: the load ends as
    // "frame load interrupted".
    if (policy == NavigationResponsePolicy::Cancel || !response.canShowMIMEType)
      webkit_policy_decision_ignore(held.get());
    else
      webkit_policy_decision_use(held.get());
  });
  // Without a delegate the answer still passes through the closure above, so a type WebKit cannot
  // show is refused here as well.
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
      // These three describe one load and must start afresh: a leftover committed_ would turn a
      // provisional failure into a later one, and a leftover failedThisLoad_ would swallow the
      // finish report.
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
      // WebKit also sends FINISHED after a failed load. The failure has been reported already, and
      // a load gets one outcome.
      if (self->failedThisLoad_) break;
      // WebKitGTK may announce the title after the load finished; read it from the
      // document so the finish report carries it, as on the phone.
      self->evaluateInHostWorld("document.title", [self](Expected<Value> title) {
        // If the title could not be read, the finish is reported all the same. The view is used
        // without a check because evaluate() drops this callback once the view is gone.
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
  // Set before the delegate is called, so that the FINISHED event that follows is not reported as
  // a success.
  self->failedThisLoad_ = true;
  WebError webError = webErrorFrom(error, failingURI);
  if (self->navigationDelegate_) {
    // The delegate learns whether the new page had already replaced the old one. The event covers
    // the stage at which WebKit failed, the flag a commit seen earlier in this load.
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
  // WebKit tells just whether this is a repeated attempt, so the count is 0 or 1 and does not grow
  // with further failures.
  challenge.previousFailureCount = webkit_authentication_request_is_retry(request) ? 1 : 0;

  // Both the request and the weak pointer go into the closure, since the delegate may ask a user
  // and answer long after this handler returns. The view is touched there just after the pointer
  // has been checked.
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
          // No persistence: WebKit does not store the credential, so it serves this request alone.
          WebKitCredential* credential = webkit_credential_new(
              answer.credential->user.c_str(), answer.credential->password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
          webkit_authentication_request_authenticate(held.get(), credential);
          webkit_credential_free(credential);
        } else {
          // Authenticating with null goes on without a credential, whereas cancelling would end
          // the load.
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
  // A default answer goes through the same switch as one from a delegate, so the request is
  // settled either way.
  if (!self->navigationDelegate_) {
    decision(ChallengeAnswer{});
    return TRUE;
  }
  self->navigationDelegate_->didReceiveAuthenticationChallenge(challenge, std::move(decision));
  return TRUE;
}

// Answers a Basic challenge for an empty user and password by loading the main document again with
// the header already set. It returns false when that does not apply, and the caller then hands the
// credential to WebKit in the normal way. If the repeated load is challenged again,
// emptyCredentialSent_ is already true and the normal way is taken, so there is no loop.
bool WebKitEngineView::resendWithEmptyBasicCredential(const std::string& challengeHost) {
  // Only the main document's own load: nothing committed yet, and its host asks.
  if (committed_ || !isLoading() || url().empty() || hostOf(url()) != challengeHost) return false;
  // The stored request must be the one now loading, or its headers would go to a different
  // address.
  if (!mainRequest_ || mainRequest_->url != url()) return false;
  // Once per navigation; and a form's method and body cannot be sent again here.
  if (emptyCredentialSent_ || (mainRequest_->method != "GET" && !mainRequest_->method.empty())) return false;
  emptyCredentialSent_ = true;
  WebKitURIRequest* uriRequest = webkit_uri_request_new(mainRequest_->url.c_str());
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
    for (const auto& [name, value] : mainRequest_->headers) {
      // The original request's own Authorization header is left out, in whatever case it was
      // written, so that the one set below is the one sent.
      if (g_ascii_strcasecmp(name.c_str(), "Authorization") != 0)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    // ":" in Base64: an empty user name and password.
    soup_message_headers_replace(headers, "Authorization", "Basic Og==");
  }
  // Must be set before the load starts: decideNavigationAction() recognizes the navigation by this
  // address, allows it without asking the delegate again, and clears it.
  resentURL_ = mainRequest_->url;
  webkit_web_view_load_request(webView_.get(), uriRequest);
  g_object_unref(uriRequest);
  return true;
}

gboolean WebKitEngineView::onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  // Other kinds of request, and views without a delegate, are left to WebKit, which denies what
  // nobody handles.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || !self->uiDelegate_) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  bool audio = webkit_user_media_permission_is_for_audio_device(media);
  bool video = webkit_user_media_permission_is_for_video_device(media);
  MediaCaptureType type = audio && video ? MediaCaptureType::CameraAndMicrophone
                          : video        ? MediaCaptureType::Camera
                                         : MediaCaptureType::Microphone;
  // The reference keeps the request open while the delegate decides; until then the page's promise
  // stays pending.
  auto held = sharedRef(request);
  PermissionDecisionHandler decision([held](PermissionDecision answer) {
    // The delegate answers prompts itself; one handed on here refuses.
    if (answer == PermissionDecision::Grant)
      webkit_permission_request_allow(held.get());
    else
      webkit_permission_request_deny(held.get());
  });
  // WebKitGTK names no requesting frame; the extension announced the open requests.
  self->uiDelegate_->requestMediaCapturePermission(self->mediaCaptureRequests_.requester(), type, std::move(decision));
  return TRUE;
}

gboolean WebKitEngineView::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<WebKitEngineView*>(data);
  // Without a delegate WebKit's own handling of the dialog applies.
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
                                                     // The answer must be set before the dialog closes,
                                                     // as closing lets the page's script go on and read
                                                     // it.
                                                     webkit_script_dialog_confirm_set_confirmed(hold->dialog, confirmed);
                                                     hold->close();
                                                   }));
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
      self->uiDelegate_->runJavaScriptTextInputPanel(
          message, defaultText ? defaultText : "", PromptCompletion([hold](std::optional<std::string> text) {
            // No text means the prompt was cancelled. Nothing is set then, and the page receives
            // null, which differs from an empty string.
            if (text) webkit_script_dialog_prompt_set_text(hold->dialog, text->c_str());
            hold->close();
          }));
      return TRUE;
    }
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // The host is not asked here: leaving the page is confirmed at once, so a page cannot hold
      // up a navigation.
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
  // WebKit opens no window of its own and window.open() gives the page null. The delegate has been
  // told the address and can load it where it likes.
  return nullptr;
}

// The page's configuration stays in extensionHost_, so a process started later for this page
// receives it with its initialization data.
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
  // Stays set after full screen is left, because the destructor must delay the teardown if a
  // transition ever took place.
  self->usedFullscreen_ = true;
  // The flag keeps enter and leave reports paired: a repeated signal of the same kind does not
  // reach the delegate twice. FALSE lets WebKit go on with its own transition.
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

// The web-process extension and downloads.

WebKitEngineView* WebKitEngineView::fromWebView(WebKitWebView* webView) {
  // Null for a null web view and for one whose engine view has been destroyed, since the
  // destructor clears the entry.
  return webView ? static_cast<WebKitEngineView*>(g_object_get_data(G_OBJECT(webView), kEngineViewKey)) : nullptr;
}

// Called by the download handler, which has already cancelled the download; the address may be
// empty.
void WebKitEngineView::downloadWasCancelled(const std::string& url) {
  if (navigationDelegate_) navigationDelegate_->downloadWasCancelled(url);
}

// configurePage() replaces the page's whole configuration, so the read grant and the handler names
// go together even when just one of them changed.
void WebKitEngineView::configureExtension() {
  extensionHost_.configurePage(webView_.get(), ExtensionPageConfig{readAccess_, controller_->handlerNames()});
}

gboolean WebKitEngineView::onUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  namespace protocol = extension_protocol;
  auto* self = static_cast<WebKitEngineView*>(data);
  const char* name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Checks the name and the exact type before a branch unpacks the parameters, because
  // g_variant_get() needs a format that fits the value. A message of a known name with another
  // shape falls through to the end.
  auto is = [&](const char* wanted, const char* format) {
    return g_str_equal(name, wanted) && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(format));
  };
  if (is(protocol::kNavigation, protocol::kNavigationFormat)) {
    gboolean mainFrame = FALSE;
    const char* url = nullptr;
    const char* mainDocument = nullptr;
    // The & in the format lends pointers into the message instead of copying, so they are not
    // freed here and hold just as long as the parameters do.
    g_variant_get(parameters, "(b&s&s)", &mainFrame, &url, &mainDocument);
    self->frames_.announced(FrameAnnouncement{mainFrame != FALSE, url, mainDocument});
  } else if (is(protocol::kScriptMessage, protocol::kScriptMessageFormat)) {
    const char* handler = nullptr;
    const char* body = nullptr;
    const char* frameURL = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &handler, &body, &frameURL);
    self->controller_->deliver(ScriptMessage{handler, body, frameURL});
  } else if (is(protocol::kMediaCaptureBegan, protocol::kMediaCaptureBeganFormat)) {
    guint64 request = 0;
    const char* host = nullptr;
    gboolean known = FALSE;
    g_variant_get(parameters, "(t&sb)", &request, &host, &known);
    // An unknown host is passed on as no value, which keeps it apart from a host whose name is
    // empty.
    self->mediaCaptureRequests_.began(request, known ? std::optional<std::string>(host) : std::nullopt);
  } else if (is(protocol::kMediaCaptureEnded, protocol::kMediaCaptureEndedFormat)) {
    guint64 request = 0;
    g_variant_get(parameters, "(t)", &request);
    self->mediaCaptureRequests_.ended(request);
  } else if (is(protocol::kFileReadRefused, protocol::kFileReadRefusedFormat)) {
    const char* url = nullptr;
    g_variant_get(parameters, "(&s)", &url);
    log::warning("WebView", std::string("A page tried to read ") + url +
                                ", which it was not granted (allowingReadAccessToURL); the load was refused");
  } else {
    // Leaves a message that matched no branch unhandled, for WebKit to deal with.
    return FALSE;
  }
  return TRUE;
}

gboolean WebKitEngineView::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                         gpointer) {
  // Saving entries would download; the downloads would be refused anyway.
  removeSavingEntries(menu);
  // WebKit goes on to show the menu with the entries that are left.
  return FALSE;
}

}  // namespace zol::web::gtk
